/*
 * Runs the pack tool, whose path comes from the FIMBREL_PACK_PATH definition, as a shell command
 * and checks what it produces. A packed program must begin with the tool's bytes unchanged, stay
 * executable, and carry the package folder in a form that PackageReader can unpack. Packing an
 * already packed program replaces its package rather than adding a second one. The hex2bin
 * subcommand both prints the conversion code and exits with it.
 */
#include "AppendedData.h"
#include "FimbrelTestSupport.h"
#include "PackageReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sys/wait.h>

namespace fimbrel {
namespace {

namespace fs = std::filesystem;
using testing::FakeTiming;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

struct Outcome {
    int status;
    std::string output;
};

// Arguments are joined unquoted into a shell line, so a path containing spaces would split.
// Standard error is discarded and standard output is collected. The status is the exit code, or -1
// if popen failed or the child did not exit normally.
Outcome runPack(const std::string& arguments) {
    const std::string command = std::string(FIMBREL_PACK_PATH) + " " + arguments + " 2>/dev/null";
    struct Closer {
        void operator()(std::FILE* f) const { ::pclose(f); }
    };
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = pipe ? ::pclose(pipe) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(PackToolTest, PackedToolCarriesTheFolderAndStaysExecutable) {
    TempDir dir;
    WriteFile(dir / "tool", "#!/bin/sh\necho tool\n");
    fs::permissions(dir / "tool", fs::perms::owner_all);
    WriteFile(dir / "package/config.ini", "[Config]\nsleep=5\n");
    WriteFile(dir / "package/skin/main_bkg.png", std::string(50'000, '\x89'));

    ASSERT_EQ(
        runPack("--tool " + dir / "tool" + " --from " + dir / "package" + " --out " + dir / "packed")
            .status,
        0);
    EXPECT_NE(fs::status(dir / "packed").permissions() & fs::perms::owner_exec, fs::perms::none);
    // rfind with start 0 returns 0 only when the file begins with the tool's text.
    EXPECT_EQ(ReadFile(dir / "packed").rfind("#!/bin/sh\necho tool\n", 0), 0u);

    FakeTiming timing;
    const std::string work = dir / "work/";
    ASSERT_TRUE(PackageReader(dir / "packed", work, timing));
    EXPECT_EQ(ReadFile(work + "config.ini"), "[Config]\nsleep=5\n");
    EXPECT_EQ(ReadFile(work + "skin/main_bkg.png"), std::string(50'000, '\x89'));

    // A missing tool file, or missing --tool and --out options, make the tool fail.
    EXPECT_NE(runPack("--tool " + dir / "absent" + " --from " + dir / "package" + " --out " + dir / "x")
                  .status,
              0);
    EXPECT_NE(runPack("--from " + dir / "package").status, 0);

    // The marker scan does not re-examine a byte of a failed match, so a tool ending in the
    // marker's first byte ('Z') would hide the package: such a tool is refused.
    WriteFile(dir / "hiding", "#!/bin/sh\n#Z");
    EXPECT_NE(
        runPack("--tool " + dir / "hiding" + " --from " + dir / "package" + " --out " + dir / "hidden")
            .status,
        0);
    // A refused pack leaves no output file behind.
    EXPECT_FALSE(fs::exists(dir / "hidden"));
}

TEST(PackToolTest, PackingAPackedProgramAgainReplacesItsPackage) {
    TempDir dir;
    // The pack tool's own binary stands in as the tool to be packed.
    const std::string program = FIMBREL_PACK_PATH;  // any ELF program serves as the tool
    WriteFile(dir / "first/config.ini", "first");
    WriteFile(dir / "second/config.ini", "second");
    ASSERT_EQ(
        runPack("--tool " + program + " --from " + dir / "first" + " --out " + dir / "once").status, 0);
    ASSERT_EQ(runPack("--tool " + dir / "once" + " --from " + dir / "second" + " --out " + dir / "twice")
                  .status,
              0);
    // The second pack cut the first package off at the end of the ELF image before appending the
    // new one, so both end where the bare program does.
    EXPECT_EQ(ElfImageEnd(dir / "twice"), ElfImageEnd(program));

    FakeTiming timing;
    // The bytes after the ELF image, copied to a file of their own, are what PackageReader reads.
    ASSERT_TRUE(CopyAppendedData(dir / "twice", dir / "appended"));
    ASSERT_TRUE(PackageReader(dir / "appended", dir / "work/", timing));
    EXPECT_EQ(ReadFile(dir / "work/config.ini"), "second");
}

TEST(PackToolTest, Hex2BinPrintsTheConversionCode) {
    TempDir dir;
    WriteFile(dir / "ok.hex", ":0100000041BE\n:00000001FF\n");
    const Outcome ok = runPack("hex2bin " + dir / "ok.hex" + " " + dir / "ok.bin");
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.output, "0\n");
    // The single data byte 0x41 is 'A'.
    EXPECT_EQ(ReadFile(dir / "ok.bin"), "A");

    WriteFile(dir / "bad.hex", ":0100000041BE\n");
    const Outcome bad = runPack("hex2bin " + dir / "bad.hex" + " " + dir / "bad.bin");
    // A file with no end record gives 10, both as the printed line and as the exit status.
    EXPECT_EQ(bad.output, "10\n");
    EXPECT_EQ(bad.status, 10);

    // The source as destination, by the same name or another path to it, is refused untouched.
    fs::create_symlink(dir / "ok.hex", dir / "link.hex");
    // The same file named directly, through "./", and through a symbolic link is refused with 8
    // each time. This shows files are compared by identity, not by the text of their names.
    for (const std::string& destination : {dir / "ok.hex", dir.path() + "/./ok.hex", dir / "link.hex"}) {
        const Outcome same = runPack("hex2bin " + dir / "ok.hex" + " " + destination);
        EXPECT_EQ(same.output, "8\n") << destination;
        EXPECT_EQ(same.status, 8) << destination;
        EXPECT_EQ(ReadFile(dir / "ok.hex"), ":0100000041BE\n:00000001FF\n") << destination;
    }
}

}  // namespace
}  // namespace fimbrel
