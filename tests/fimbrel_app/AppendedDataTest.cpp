// Reading what was appended to an executable: only the bytes after the ELF image, whatever the
// image itself contains.
#include "AppendedData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Tests that `ElfImageEnd` finds where an ELF image ends and that `CopyAppendedData` copies only
// the bytes after that point. The first test reads the running test binary through /proc/self/exe
// as a real image and writes four variants of it into a per-process temporary folder. For each
// variant it compares the copied output with the bytes expected to follow the image. The second
// test builds small ELF files for both classes and both byte orders, so the end must be worked out
// from their program and section tables. `readAll` and `writeAll` move whole files as raw bytes in
// binary mode.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(AppendedData, CopiesOnlyWhatFollowsTheProgramImage) {
    // The folder is named after the process id, so two runs of the test binary at the same time
    // don't share input or output files.
    const fs::path dir = fs::temp_directory_path() / ("appended-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string image = readAll("/proc/self/exe");  // a real ELF image
    ASSERT_GT(image.size(), 64u);
    // The running binary has nothing appended, so its image end must equal its full size; the
    // cases below rely on that size as the boundary.
    ASSERT_EQ(fimbrel::ElfImageEnd("/proc/self/exe"), image.size());

    struct Case {
        const char* what;
        std::string file;
        std::string appended;
    };
    // The length is given explicitly because the bytes contain zeros, which would end a plain
    // C-string constructor early.
    const std::string tail("\x5A\xA5\x6A\xA6\x8A\xA8\x00\x00\x03xyz", 12);
    // In the last two cases there is no complete image to skip: plain bytes, or a program cut to
    // 100 bytes, are expected to be copied whole.
    const Case cases[] = {
        {"program with a package", image + tail, tail},
        {"program alone", image, ""},
        {"not a program", "plain bytes" + tail, "plain bytes" + tail},
        {"truncated program", image.substr(0, 100), image.substr(0, 100)},
    };
    for (const Case& c : cases) {
        writeAll(dir / "in", c.file);
        // Each case reuses the same in and out paths, and `writeAll` truncates, so nothing from
        // the previous case is left in the input.
        ASSERT_TRUE(fimbrel::CopyAppendedData((dir / "in").string(), (dir / "out").string())) << c.what;
        EXPECT_EQ(readAll(dir / "out"), c.appended) << c.what;
    }
    // An input file that doesn't exist makes the copy report failure instead of producing empty
    // output.
    EXPECT_FALSE(fimbrel::CopyAppendedData((dir / "missing").string(), (dir / "out").string()));
    fs::remove_all(dir);
}

// A minimal program file of the given ELF class and byte order: header, one program header,
// 100 bytes of code, then the section table (null, PROGBITS over the code, and a NOBITS
// section whose memory-only extent reaches far past the file).
std::string syntheticElf(bool is64, bool bigEndian) {
    // The sizes are the ELF header, program header entry and section header entry for each class;
    // for 64-bit, code starts at 64+56=120 and the table at 220, giving a 220+3*64=412-byte file.
    const std::size_t word = is64 ? 8 : 4;
    const std::size_t headerSize = is64 ? 64 : 52;
    const std::size_t phEntSize = is64 ? 56 : 32;
    const std::size_t shEntSize = is64 ? 64 : 40;
    const std::size_t code = headerSize + phEntSize;
    const std::size_t shOff = code + 100;
    std::string file(shOff + 3 * shEntSize, '\0');
    // Writes the low `width` bytes of `value`, least significant first, mirroring the positions
    // within the field for big-endian files.
    const auto put = [&](std::size_t at, std::size_t width, std::uint64_t value) {
        for (std::size_t i = 0; i < width; ++i)
            file[at + (bigEndian ? width - 1 - i : i)] = static_cast<char>(value >> (8 * i));
    };
    file.replace(0, 4,
                 "\x7F"
                 "ELF");
    // Identification bytes: class (1 for 32-bit, 2 for 64-bit), data encoding (1 little, 2 big)
    // and version 1.
    file[4] = is64 ? 2 : 1;
    file[5] = bigEndian ? 2 : 1;
    file[6] = 1;
    put(is64 ? 0x20 : 0x1C, word, headerSize);  // e_phoff
    put(is64 ? 0x28 : 0x20, word, shOff);       // e_shoff
    // Entry size and count of the program headers (one), then entry size and count of the section
    // headers (three).
    put(is64 ? 0x36 : 0x2A, 2, phEntSize);
    put(is64 ? 0x38 : 0x2C, 2, 1);
    put(is64 ? 0x3A : 0x2E, 2, shEntSize);
    put(is64 ? 0x3C : 0x30, 2, 3);
    put(headerSize + (is64 ? 8 : 4), word, 0);        // p_offset
    // The only segment covers bytes 0 to `shOff`, so the section table lies outside it; the
    // expected end is still the whole file, which the section table therefore has to set.
    put(headerSize + (is64 ? 32 : 16), word, shOff);  // p_filesz
    const std::size_t progbits = shOff + shEntSize, nobits = shOff + 2 * shEntSize;
    // Section type 1 is PROGBITS, covering the 100 code bytes.
    put(progbits + 4, 4, 1);
    put(progbits + (is64 ? 24 : 16), word, code);
    put(progbits + (is64 ? 32 : 20), word, 100);
    // Section type 8 is NOBITS; it takes no file space, so its 1 MiB size at the file's end must
    // not move the image end.
    put(nobits + 4, 4, 8);
    put(nobits + (is64 ? 24 : 16), word, file.size());
    put(nobits + (is64 ? 32 : 20), word, 1 << 20);
    return file;
}

TEST(AppendedData, EveryElfClassAndByteOrderEndsAtItsImage) {
    const fs::path dir = fs::temp_directory_path() / ("appended-elf-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // An explicit length again keeps the embedded zero bytes.
    const std::string tail("\x5A\xA5\x6A\xA6\x8A\xA8\x00\x00\x01z", 10);
    for (const bool is64 : {false, true}) {
        for (const bool bigEndian : {false, true}) {
            const std::string what = std::string(is64 ? "64" : "32") +
                                     (bigEndian ? "-bit big-endian" : "-bit little-endian");
            const std::string image = syntheticElf(is64, bigEndian);
            writeAll(dir / "in", image + tail);
            // The image end must equal the synthetic file's size, with the appended tail excluded.
            EXPECT_EQ(fimbrel::ElfImageEnd((dir / "in").string()), image.size()) << what;
            ASSERT_TRUE(fimbrel::CopyAppendedData((dir / "in").string(), (dir / "out").string()))
                << what;
            EXPECT_EQ(readAll(dir / "out"), tail) << what;
        }
    }
    fs::remove_all(dir);
}

}  // namespace
