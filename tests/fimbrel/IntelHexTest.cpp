/*
 * Tests HexToBin, which converts an Intel HEX file into a flat binary file and returns a
 * conversion code, and PrepareImage, which turns a HEX file into the fixed-size firmware image
 * buffer. Inputs are built with HexRecord and written into a TempDir. Each malformed input is
 * mapped to the code it must produce, and the binary output is then inspected byte by byte for
 * address arithmetic, gaps, overwrites and the size limit. PrepareImage runs with FakeTiming, so
 * its pauses are counted rather than waited out.
 */
#include "FimbrelTestSupport.h"
#include "FirmwareImage.h"
#include "IntelHex.h"
#include "IspProtocol.h"
#include "ResultCodes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace fimbrel {
namespace {

namespace fs = std::filesystem;
using testing::FakeTiming;
using testing::HexRecord;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// The end-of-file record: count 0, address 0, type 01, checksum FF.
const std::string kEnd = ":00000001FF";

// Gives the bytes start, start+1, and so on, wrapping past 255 back to 0.
std::vector<std::uint8_t> counting(std::size_t n, std::uint8_t start = 0) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(start + i);
    return v;
}

TEST(HexToBinTest, ConversionCodes) {
    TempDir dir;
    const std::string data = HexRecord(0x00, 0x0000, {1, 2, 3, 4});
    const std::string record255 = HexRecord(0x00, 0x0000, counting(255));
    // The record is 4 header bytes, 255 data bytes and 1 checksum byte, which is 260 bytes or 520
    // digits, plus the colon, giving 521. One extra digit in the next case therefore exceeds the
    // longest allowed line.
    ASSERT_EQ(record255.size(), 521u);
    struct Case {
        const char* name;
        std::string content;
        int code;
    };
    // A well-formed record always has an odd length: the colon plus an even number of digits.
    // Appending one digit therefore gives "even length". The extended linear address record (type
    // 04) needs exactly two data bytes. Records may be separated by blanks instead of line breaks,
    // and lower-case digits are accepted.
    const Case cases[] = {
        {"complete", data + "\r\n" + kEnd + "\r\n", kHexOk},
        {"blank separated, lower case", "  " + data + " \t" + ":00000001ff", kHexOk},
        {"255 data bytes", record255 + "\n" + kEnd, kHexOk},
        {"522 characters", record255 + "0\n" + kEnd, kHexLineTooLong},
        {"very long token", std::string(100'000, '0'), kHexLineTooLong},
        {"too short", ":0\n" + kEnd, kHexLineTooShort},
        {"no colon", "0" + data.substr(1) + "\n" + kEnd, kHexNoColon},
        {"even length", data + "0\n" + kEnd, kHexBadLength},
        {"count disagrees", HexRecord(0x00, 0, {1, 2}).replace(1, 2, "03") + "\n" + kEnd, kHexBadLength},
        {"bad digit", ":02000000G10000\n" + kEnd, kHexBadLength},
        {"checksum off by one", HexRecord(0x00, 0, {1, 2, 3}, 1) + "\n" + kEnd, kHexBadChecksum},
        {"record type 03", HexRecord(0x03, 0, {0, 0, 0, 0}) + "\n" + kEnd, kHexBadRecordType},
        {"record type 05", HexRecord(0x05, 0, {0, 0, 0, 0}) + "\n" + kEnd, kHexBadRecordType},
        {"linear address of one byte", HexRecord(0x04, 0, {1}) + "\n" + kEnd, kHexBadLength},
        {"no end record", data + "\n", kHexNoEndRecord},
        {"empty file", "", kHexNoEndRecord},
    };
    // The same in.hex and out.bin are overwritten for every case.
    for (const Case& c : cases) {
        WriteFile(dir / "in.hex", c.content);
        EXPECT_EQ(HexToBin(dir / "in.hex", dir / "out.bin"), c.code) << c.name;
    }
    EXPECT_EQ(HexToBin(dir / "missing.hex", dir / "out.bin"), kHexSourceOpenFailed);
    // in.hex still holds the empty-file case here. It would otherwise report a missing end record,
    // so this result shows the destination is opened before the content is judged.
    EXPECT_EQ(HexToBin(dir / "in.hex", dir / "no/such/dir/out.bin"), kHexDestCreateFailed);
}

// The output size is the highest written address plus one. Bytes never written read as zero.
TEST(HexToBinTest, AddressesGapsAndOverwrites) {
    TempDir dir;
    struct Case {
        const char* name;
        std::vector<std::string> records;
        std::size_t size;
        std::vector<std::pair<std::size_t, std::uint8_t>> bytes;
    };
    // A segment record value is multiplied by 16: 0x1000 * 16 + 0x0002 = 0x10002, so the size is
    // 0x10003. A linear record value is shifted left by 16: 0x0001 becomes base 0x10000.
    const Case cases[] = {
        {"gap reads zero",
         {HexRecord(0, 0x0000, {0xAA}), HexRecord(0, 0x0010, {0xBB})},
         0x11,
         {{0, 0xAA}, {1, 0}, {0xF, 0}, {0x10, 0xBB}}},
        {"segment 0x1000 -> 0x10000",
         {HexRecord(2, 0, {0x10, 0x00}), HexRecord(0, 0x0002, {0xCC})},
         0x10003,
         {{0x10002, 0xCC}, {0, 0}}},
        {"linear 0x0001 -> 0x10000",
         {HexRecord(4, 0, {0x00, 0x01}), HexRecord(0, 0x0000, {0xDD})},
         0x10001,
         {{0x10000, 0xDD}}},
        {"later data overwrites",
         {HexRecord(0, 0, {1, 2, 3, 4}), HexRecord(0, 1, {9})},
         4,
         {{0, 1}, {1, 9}, {2, 3}}},
        {"descending records",
         {HexRecord(0, 4, {5, 6}), HexRecord(0, 0, {1, 2})},
         6,
         {{0, 1}, {1, 2}, {2, 0}, {4, 5}, {5, 6}}},
    };
    for (const Case& c : cases) {
        std::string content;
        for (const auto& r : c.records) content += r + "\n";
        // The record after the end record at 0x8000 would give a size of 0x8001 if it were read.
        WriteFile(dir / "in.hex", content + kEnd + "\n" + HexRecord(0, 0x8000, {0xEE}));
        ASSERT_EQ(HexToBin(dir / "in.hex", dir / "out.bin"), kHexOk) << c.name;
        const std::string out = ReadFile(dir / "out.bin");
        ASSERT_EQ(out.size(), c.size) << c.name;  // nothing after the end record
        for (const auto& [at, value] : c.bytes)
            EXPECT_EQ(static_cast<std::uint8_t>(out[at]), value) << c.name << " @" << at;
    }
}

TEST(HexToBinTest, DataFromTheLimitOnIsNotWritten) {
    TempDir dir;
    // 0x10 bytes at 0x0FF8 straddle a limit of 0x1000; a linear record 0xFFFF moves to 4 GiB - 64 KiB.
    WriteFile(dir / "in.hex", HexRecord(0, 0x0000, {0x11}) + "\n" +
                                  HexRecord(0, 0x0FF8, counting(0x10)) + "\n" +
                                  HexRecord(4, 0, {0xFF, 0xFF}) + "\n" +
                                  HexRecord(0, 0x0000, counting(0x10)) + "\n" + kEnd + "\n");
    // With the limit of 0x1000, bytes 0x0FF8 to 0x0FFF are kept, so out[0xFFF] is counting byte 7.
    // Bytes from 0x1000 on, and the data at base 0xFFFF0000, are dropped.
    ASSERT_EQ(HexToBin(dir / "in.hex", dir / "out.bin", 0x1000), kHexOk);
    const std::string out = ReadFile(dir / "out.bin");
    ASSERT_EQ(out.size(), 0x1000u);
    EXPECT_EQ(out[0], 0x11);
    EXPECT_EQ(static_cast<std::uint8_t>(out[0xFFF]), 7);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "out.bin").c_str(), &st), 0);
    // Allocated blocks times 512 bytes must stay within 64 KiB, so the far record did not make the
    // file grow sparsely on disk.
    EXPECT_LE(static_cast<std::uint64_t>(st.st_blocks) * 512, 0x10000u);  // no sparse giant either

    // A damaged record beyond the limit still fails the conversion.
    WriteFile(dir / "in.hex",
              HexRecord(4, 0, {0xFF, 0xFF}) + "\n" + HexRecord(0, 0, counting(4), 1) + "\n" + kEnd);
    // Records past the limit are still checked, so this bad checksum is reported.
    EXPECT_EQ(HexToBin(dir / "in.hex", dir / "out.bin", 0x1000), kHexBadChecksum);
}

// Each prepare call writes fw.hex, zeroes a buffer of kFirmwareImageSize, resets length_ and
// passes the folder with a trailing "/" as the work folder.
class PrepareImageTest : public ::testing::Test {
protected:
    int prepare(const std::string& hexContent) {
        WriteFile(dir_ / "fw.hex", hexContent);
        image_.assign(kFirmwareImageSize, 0);
        length_ = 0;
        return PrepareImage(dir_ / "fw.hex", dir_.path() + "/", image_.data(), length_, timing_);
    }
    TempDir dir_;
    FakeTiming timing_;
    std::vector<std::uint8_t> image_;
    std::size_t length_ = 0;
};

TEST_F(PrepareImageTest, ImageLayoutAndWaits) {
    // Highest address 0x7FFF; the file writes its own data at 0x100-0x102.
    std::string hex;
    // There are 256 records of 0x80 bytes. Block b holds b, b+1, and so on, so byte 0x81 (block 1,
    // offset 1) is 2, and byte 0x7FFF (block 0xFF, offset 0x7F) is 0x17E cut to 0x7E.
    for (std::uint32_t at = 0; at < 0x8000; at += 0x80)
        hex += HexRecord(0, static_cast<std::uint16_t>(at),
                         counting(0x80, static_cast<std::uint8_t>(at >> 7))) +
               "\n";
    // A leftover src.bin in the work folder must not survive a run.
    WriteFile(dir_ / "src.bin", "stale intermediate file");
    ASSERT_EQ(prepare(hex + kEnd), kResultSuccess);
    EXPECT_EQ(length_, kFirmwareImageSize);
    EXPECT_EQ(image_[0x0081], static_cast<std::uint8_t>(1 + 1));
    EXPECT_EQ(image_[0x7FFF], static_cast<std::uint8_t>(0xFF + 0x7F));
    for (std::size_t i = 0x8000; i < kFirmwareImageSize; ++i) ASSERT_EQ(image_[i], 0) << i;
    // The file holds 2, 3, 4, 5 at 0x100 and 0, 1, 2, 3 at 0. After preparation, 0x100 to 0x102
    // match 0 to 2, while 0x103 keeps its 5.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(image_[0x100 + i], image_[i]);
    EXPECT_NE(image_[0x100 + 3], image_[3]);
    EXPECT_FALSE(fs::exists(dir_ / "src.bin"));
    // A successful preparation pauses for 500 ms in total.
    EXPECT_EQ(timing_.sleptMs(), 500u);
}

TEST_F(PrepareImageTest, FileLargerThanTheImageIsCut) {
    // The byte 0x77 at 0x10000 lies past the image and is dropped. Only the ten bytes at 0 land,
    // and the length is capped at the image size.
    ASSERT_EQ(prepare(HexRecord(4, 0, {0, 1}) + "\n" + HexRecord(0, 0, {0x77}) + "\n" +
                      HexRecord(4, 0, {0, 0}) + "\n" + HexRecord(0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) +
                      "\n" + kEnd),
              kResultSuccess);
    EXPECT_EQ(length_, kFirmwareImageSize);
    EXPECT_EQ(image_[9], 10);
    EXPECT_EQ(image_[kFirmwareImageSize - 1], 0);
}

TEST_F(PrepareImageTest, FarAddressRecordMakesNoLargeFile) {
    // The far base 0xFFFF0000 produces no huge intermediate file, and the data at 0 still arrives.
    ASSERT_EQ(prepare(HexRecord(0, 0, counting(16)) + "\n" + HexRecord(4, 0, {0xFF, 0xFF}) + "\n" +
                      HexRecord(0, 0xFFF0, counting(16)) + "\n" + kEnd),
              kResultSuccess);
    EXPECT_EQ(image_[15], 15);
    EXPECT_EQ(image_[kFirmwareImageSize - 1], 0);
    EXPECT_FALSE(fs::exists(dir_ / "src.bin"));
}

TEST_F(PrepareImageTest, Failures) {
    struct Case {
        const char* name;
        std::string content;
        int code;
    };
    // Conversion failures surface as kResultBadFirmwareFile. Too little data gives
    // kResultImageTooShort. In every case src.bin is removed.
    const Case cases[] = {
        {"nine bytes", HexRecord(0, 0, counting(9)) + "\n" + kEnd, kResultImageTooShort},
        {"bad checksum", HexRecord(0, 0, counting(16), 1) + "\n" + kEnd, kResultBadFirmwareFile},
        {"no end record", HexRecord(0, 0, counting(16)) + "\n", kResultBadFirmwareFile},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(prepare(c.content), c.code) << c.name;
        EXPECT_FALSE(fs::exists(dir_ / "src.bin")) << c.name;
    }
    std::size_t length = 0;
    // A missing HEX file is reported as kResultNotFound. Here the work folder is given without a
    // trailing separator.
    EXPECT_EQ(PrepareImage(dir_ / "absent.hex", dir_.path(), image_.data(), length, timing_),
              kResultNotFound);
}

}  // namespace
}  // namespace fimbrel
