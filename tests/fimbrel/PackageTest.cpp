/*
 * Tests the package container (a marker, a three-byte length, then a scrambled payload), the
 * cleaning of ZIP entry names, ZIP extraction, PackageReader from start to finish, and the
 * letter-case-blind lookup of package files. Archives are built with WriteArchive from
 * ArchiveEntry lists, wrapped with BuildContainer behind fake executable bytes, and read back into
 * TempDir folders through the functions under test. Read-only leftovers, duplicate and damaged
 * entries, and size limits are checked for their effect on the files extracted.
 */
#include "ArchiveWriter.h"
#include "FimbrelTestSupport.h"
#include "PackageFormat.h"
#include "PackageNames.h"
#include "PackageReader.h"
#include "WorkFolder.h"
#include "ZipExtract.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fimbrel {
namespace {

namespace fs = std::filesystem;
using testing::FakeTiming;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Gives every entry the same DOS-style timestamp fields. dos.txt relies on these being read back
// as local time when no mtime is set.
ArchiveEntry fileEntry(const std::string& name, const std::string& content) {
    ArchiveEntry e;
    e.name = name;
    e.data.assign(content.begin(), content.end());
    e.dosTime.tm_year = 121;
    e.dosTime.tm_mon = 5;
    e.dosTime.tm_mday = 15;
    e.dosTime.tm_hour = 10;
    return e;
}

std::string bytes(const std::vector<std::uint8_t>& v) { return {v.begin(), v.end()}; }

// The scratch archive is deleted after reading, so it does not mix with the folder contents a test
// inspects. A failed write is recorded by EXPECT and the test goes on with whatever was read.
std::vector<std::uint8_t> archiveBytes(const TempDir& dir, const std::vector<ArchiveEntry>& entries) {
    const std::string path = dir / "build.zip";
    EXPECT_TRUE(WriteArchive(path, entries));
    const std::string content = ReadFile(path);
    fs::remove(path);
    return {content.begin(), content.end()};
}

TEST(PackageFormatTest, MarkerScanLengthAndScrambling) {
    TempDir dir;
    const std::string payload = "payload bytes, scrambled on the way";
    const auto container = BuildContainer({payload.begin(), payload.end()});
    // The size is a 6-byte marker, 3 length bytes and the payload, with no padding.
    ASSERT_EQ(container.size(), 6 + 3 + payload.size());
    EXPECT_EQ(container[9], static_cast<std::uint8_t>(~payload[0]));  // index 0 inverted
    EXPECT_EQ(container[10], static_cast<std::uint8_t>(payload[1]));  // index 1 unchanged
    EXPECT_EQ(container[9 + kScramblePeriod], static_cast<std::uint8_t>(~payload[kScramblePeriod]));

    struct Case {
        std::string name;
        std::string prefix;
        bool found;
    };
    const std::string marker = bytes({kPackageMarker.begin(), kPackageMarker.end()});
    const Case cases[] = {
        {"plain", "executable image", true},
        // 5A A5 and four other bytes: the scan resumes after them and still finds the marker.
        {"partial match before",
         "\x5A\xA5"
         "abcd",
         true},
        // The real marker starts inside a failed partial match and is therefore not seen.
        {"marker inside failed match", "\x5A\xA5\x6A\xA6", false},
        // After 5A 5A the second 5A was consumed by the failed match.
        {"consumed start byte", "\x5A", false},
    };
    // Bytes after the payload are ignored because the length decides where it ends.
    for (const Case& c : cases) {
        WriteFile(dir / "exe", c.prefix + bytes(container) + "trailing");
        const auto read = ReadContainer(dir / "exe");
        ASSERT_EQ(read.has_value(), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(bytes(*read), payload) << c.name;
        }
    }
    WriteFile(dir / "none", "no package here \x5A\xA5");
    // Bytes that begin like the marker, with no full marker after them, do not count as a package.
    EXPECT_FALSE(ReadContainer(dir / "none").has_value());

    // Length 00 01 00 with a short file: 256 bytes, the missing ones zero before de-scrambling.
    WriteFile(dir / "short", marker + std::string("\x00\x01\x00", 3) +
                                 "\xFE"
                                 "AB");
    const auto shortRead = ReadContainer(dir / "short");
    ASSERT_TRUE(shortRead);
    ASSERT_EQ(shortRead->size(), 256u);
    // 0xFE at index 0 is inverted to 0x01, and 'A' at index 1 stays as it is. Index 3 is missing
    // and reads 0. Index kScramblePeriod is also missing, so its 0 is inverted to 0xFF.
    EXPECT_EQ((*shortRead)[0], 0x01);
    EXPECT_EQ((*shortRead)[1], 'A');
    EXPECT_EQ((*shortRead)[3], 0x00);
    EXPECT_EQ((*shortRead)[kScramblePeriod], 0xFF);
}

TEST(ZipExtractTest, SanitisingRules) {
    // Drive prefixes, leading separators and ".." parts are removed, while the separators that
    // remain are kept as written.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\skin\\main_bkg.png", "skin\\main_bkg.png"},
        {"..\\..\\config.ini", "config.ini"},
        {"a/../../config.ini", "config.ini"},
        {"/etc/passwd", "etc/passwd"},
        {"\\\\server\\share\\x", "server\\share\\x"},
        {"C:/..\\../x", "x"},
        {"a\\..\\b/../c", "c"},  // rules repeat until none applies
        {"plain.txt", "plain.txt"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(SanitiseEntryName(input), expected) << input;

    // SafeEntryPath also turns backslashes into "/" and drops "." and empty parts. It returns
    // nullopt when no name is left, as for "..", "C:" or "/".
    const std::pair<const char*, std::optional<std::string>> safe[] = {
        {"C:\\skin\\main_bkg.png", "skin/main_bkg.png"},
        {"a\\..\\b/../c", "c"},
        {"dir/..", std::nullopt},
        {"..", std::nullopt},
        {"x/./y//z", "x/y/z"},
        {"C:", std::nullopt},
        {"/", std::nullopt},
    };
    for (const auto& [input, expected] : safe) EXPECT_EQ(SafeEntryPath(input), expected) << input;
}

TEST(ZipExtractTest, HostileNamesStayInsideTheBaseFolder) {
    TempDir root;
    const std::string base = root / "work";
    fs::create_directories(base);
    std::vector<ArchiveEntry> entries;
    // Each entry's content is its own name, so the file that lands in base shows which cleaned
    // name each entry received. "x/.." has no name left and produces no file.
    const char* hostile[] = {"C:\\skin\\main_bkg.png",
                             "..\\..\\config.ini",
                             "a/../../evil1.txt",
                             "../evil2.txt",
                             "/tmp/evil3.txt",
                             "..\\/evil4.txt",
                             "x/..",
                             "\\..\\evil5.txt",
                             "sub\\..\\..\\..\\evil6.txt",
                             "D:..\\evil7.txt"};
    for (const char* name : hostile) entries.push_back(fileEntry(name, name));
    const std::string archive = root / "hostile.zip";
    ASSERT_TRUE(WriteArchive(archive, entries));
    ASSERT_EQ(ExtractAll(archive, base), ExtractResult::Extracted);

    // Collects every regular file under root that lies outside base, apart from the archive
    // itself.
    std::vector<std::string> outside;
    for (const auto& e : fs::recursive_directory_iterator(root.path()))
        if (e.is_regular_file() && e.path().string().rfind(base + "/", 0) != 0 &&
            e.path() != fs::path(archive))
            outside.push_back(e.path().string());
    EXPECT_TRUE(outside.empty()) << outside.front();
    EXPECT_EQ(ReadFile(base + "/skin/main_bkg.png"), "C:\\skin\\main_bkg.png");
    EXPECT_EQ(ReadFile(base + "/config.ini"), "..\\..\\config.ini");
    for (const char* name :
         {"evil1.txt", "evil2.txt", "tmp/evil3.txt", "evil4.txt", "evil5.txt", "evil6.txt", "evil7.txt"})
        EXPECT_TRUE(fs::exists(base + "/" + name)) << name;
}

TEST(ZipExtractTest, AttributesTimesDuplicatesAndDamagedEntries) {
    TempDir root;
    const std::string base = root / "work";
    auto readOnly = fileEntry("ro.txt", "locked");
    readOnly.readOnly = true;
    auto stamped = fileEntry("stamped.txt", "x");
    stamped.mtime = 1'600'000'000;
    auto dosOnly = fileEntry("dos.txt", "y");
    ArchiveEntry folder;
    folder.name = "empty/dir/";
    folder.directory = true;
    auto damaged = fileEntry("first.txt", "DAMAGED-DATA");
    damaged.stored = true;
    std::vector<std::uint8_t> big(100'000);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 31 + (i >> 9));
    auto large = fileEntry("deep/large.bin", "");
    large.data = big;
    // first.txt appears three times: "one", then "two", then a damaged stored copy.
    std::vector<std::uint8_t> zip =
        archiveBytes(root, {fileEntry("first.txt", "one"), readOnly, stamped, dosOnly, folder,
                            fileEntry("first.txt", "two"), damaged, large});
    // Damage the stored copy of the last "first.txt": its CRC no longer matches.
    const std::string needle = "DAMAGED-DATA";
    // The stored copy keeps the text uncompressed in the archive, so it can be found. Changing one
    // byte makes its CRC mismatch.
    const auto at = std::search(zip.begin(), zip.end(), needle.begin(), needle.end());
    ASSERT_NE(at, zip.end());
    *at = 'X';
    const std::string archive = root / "a.zip";
    WriteFile(archive, bytes(zip));
    ASSERT_EQ(ExtractAll(archive, base), ExtractResult::Extracted);  // no trailing separator given

    // A damaged entry is skipped, so the earlier "two" survives the later duplicate.
    EXPECT_EQ(ReadFile(base + "/first.txt"), "two");  // later duplicate replaced, damaged one skipped
    EXPECT_EQ(fs::status(base + "/ro.txt").permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_TRUE(fs::is_directory(base + "/empty/dir"));
    EXPECT_EQ(ReadFile(base + "/deep/large.bin"), bytes(big));
    struct stat st {};
    ASSERT_EQ(::stat((base + "/stamped.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1'600'000'000);
    ASSERT_EQ(::stat((base + "/dos.txt").c_str(), &st), 0);
    std::tm local{};
    localtime_r(&st.st_mtime, &local);
    EXPECT_EQ(local.tm_year, 121);
    EXPECT_EQ(local.tm_mday, 15);
    EXPECT_EQ(local.tm_hour, 10);
    // None of ExtractAll's temporary files, named with a ".extract-" prefix, may be left in base.
    for (const auto& e : fs::directory_iterator(base))
        EXPECT_NE(e.path().filename().string().rfind(".extract-", 0), 0u) << "temporary file left";

    EXPECT_EQ(ExtractAll(root / "missing.zip", base), ExtractResult::NotOpened);
}

TEST(ZipExtractTest, StopsBeforeWritingWhenTheEntriesExceedTheLimit) {
    TempDir root;
    const std::string base = root / "work";
    const std::string archive = root / "a.zip";
    ASSERT_TRUE(WriteArchive(archive, {fileEntry("a.txt", std::string(600, 'a')),
                                       fileEntry("b.txt", std::string(600, 'b'))}));
    struct Case {
        std::uint64_t limit;
        ExtractResult result;
    };
    // The entries total 1200 bytes. A limit of 1199 stops extraction before any file is written,
    // while a limit equal to the total passes.
    for (const Case& c : {Case{1199, ExtractResult::TooLarge}, Case{1200, ExtractResult::Extracted}}) {
        RemoveFolderTree(base);
        EXPECT_EQ(ExtractAll(archive, base, c.limit), c.result) << c.limit;
        EXPECT_EQ(fs::exists(base + "/a.txt"), c.result == ExtractResult::Extracted) << c.limit;
        EXPECT_EQ(fs::exists(base + "/b.txt"), c.result == ExtractResult::Extracted) << c.limit;
    }
}

TEST(PackageReaderTest, PackageOverTheSizeLimitLeavesAnEmptyFolder) {
    TempDir root;
    FakeTiming timing;
    const std::string work = root / "Documents/TessaroTemp/";
    ArchiveEntry huge = fileEntry("filler.bin", "");
    // kMaxExtractedBytes + 1 zero bytes compress to very little, so the archive itself stays
    // small.
    huge.data.assign(kMaxExtractedBytes + 1, 0);  // deflates to a few tens of kilobytes
    const auto zip = archiveBytes(root, {fileEntry("config.ini", "[Config]\nsleep=5\n"), huge});
    // The large buffer is freed once the archive bytes exist.
    huge.data.clear();
    huge.data.shrink_to_fit();
    WriteFile(root / "fimbrel",
              "\x7F"
              "ELF...code..." +
                  bytes(BuildContainer(zip)));
    // PackageReader still reports success, yet the over-limit package yields an existing but empty
    // work folder.
    ASSERT_TRUE(PackageReader(root / "fimbrel", work, timing));
    ASSERT_TRUE(fs::is_directory(work));
    EXPECT_TRUE(fs::is_empty(work));
}

TEST(PackageReaderTest, ExtractsThePackageAndRemovesTheTemporaryArchive) {
    TempDir root;
    FakeTiming timing;
    const std::string work = root / "Documents/TessaroTemp/";
    const auto zip = archiveBytes(
        root, {fileEntry("config.ini", "[Config]\nsleep=5\n"), fileEntry("fw.hex", ":00000001FF")});
    WriteFile(root / "fimbrel",
              "\x7F"
              "ELF...code..." +
                  bytes(BuildContainer(zip)));

    // The documents folder does not exist yet.
    ASSERT_TRUE(PackageReader(root / "fimbrel", work, timing));
    EXPECT_EQ(ReadFile(work + "fw.hex"), ":00000001FF");

    // A read-only file in a read-only folder left by an earlier run.
    WriteFile(work + "old/stale.txt", "stale");
    // The leftovers lose write rights. The next run must still clear the work folder, and TempDir
    // can still remove everything.
    fs::permissions(work + "old/stale.txt", fs::perms::owner_read);
    fs::permissions(work + "old", fs::perms::owner_read | fs::perms::owner_exec);
    ASSERT_TRUE(PackageReader(root / "fimbrel", work, timing));
    EXPECT_EQ(ReadFile(work + "config.ini"), "[Config]\nsleep=5\n");
    EXPECT_EQ(ReadFile(work + "fw.hex"), ":00000001FF");
    EXPECT_FALSE(fs::exists(work + "old"));
    EXPECT_FALSE(fs::exists(work + kTemporaryArchiveName));
    // A successful read does not pause.
    EXPECT_EQ(timing.sleptMs(), 0u);

    // A damaged archive is tried twice, 100 ms apart; the temporary archive still goes.
    WriteFile(root / "broken", bytes(BuildContainer(std::vector<std::uint8_t>(64, 0x33))));
    // The damaged archive is tried twice with one 100 ms pause between tries. It still counts as
    // success, and the temporary archive is removed.
    ASSERT_TRUE(PackageReader(root / "broken", work, timing));
    EXPECT_EQ(timing.sleptMs(), 100u);
    EXPECT_FALSE(fs::exists(work + kTemporaryArchiveName));

    // A missing executable fails. An executable without a package succeeds with nothing to
    // extract.
    EXPECT_FALSE(PackageReader(root / "absent", work, timing));
    WriteFile(root / "plain", "no package");
    EXPECT_TRUE(PackageReader(root / "plain", work, timing));

    // RemoveFolderTree removes the folder itself, not just its contents.
    RemoveFolderTree(work);
    EXPECT_FALSE(fs::exists(work));
}

TEST(PackageNamesTest, SeparatorsAndLetterCaseAsOnTheSystemThatMadeThePackage) {
    TempDir dir;
    WriteFile(dir / "fw/firmware.hex", "a");
    WriteFile(dir / "Config.ini", "b");
    WriteFile(dir / "SKIN.PNG", "upper");
    WriteFile(dir / "skin.png", "exact");
    const std::string base = dir.path() + "/";
    struct Case {
        const char* name;
        std::string found;
    };
    // Backslashes become "/", and each name part is matched without regard to letter case. An
    // exact match is preferred; otherwise the first match in byte order wins, and "SKIN.PNG" sorts
    // before "skin.png". When nothing matches, the name is joined as given, with found folders in
    // their real case and missing parts kept in the requested case.
    const Case cases[] = {
        {"fw\\firmware.hex", base + "fw/firmware.hex"},
        {"FW\\Firmware.HEX", base + "fw/firmware.hex"},
        {"config.ini", base + "Config.ini"},
        {"skin.png", base + "skin.png"},  // an exact match wins
        {"Skin.png", base + "SKIN.PNG"},  // else the first in byte order
        {"fw\\missing.hex", base + "fw/missing.hex"},
        {"nofolder\\Firmware.hex", base + "nofolder/Firmware.hex"},
    };
    for (const Case& c : cases) EXPECT_EQ(FindPackageFile(base, c.name), c.found) << c.name;
    EXPECT_EQ(FindPackageFile(dir.path(), "CONFIG.INI"), base + "Config.ini");  // no trailing separator
}

}  // namespace
}  // namespace fimbrel
