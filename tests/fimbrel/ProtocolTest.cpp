/*
 * Tests the ISP packet layout and block transform, the IspEngine's write, verify, retry and
 * version-compare steps, HID feature-report length parsing, a device with no matching interface,
 * PreciseTiming, report logging and the progress socket sink. The engine tests share one fixture.
 * It hands a RecordingDevice to the engine before each test runs. That device keeps every report
 * sent and answers each read with one fixed reply. FakeTiming counts the pauses the engine asks
 * for, and RecordingSink keeps the progress values it posts, so each test checks packets, pauses
 * and progress together.
 */
#include "FimbrelTestSupport.h"
#include "HidFeatureDevice.h"
#include "IspEngine.h"
#include "IspProtocol.h"
#include "LoggingHidAccess.h"
#include "ProgressMessage.h"
#include "ResultCodes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace fimbrel {
namespace {

using testing::FakeTiming;
using testing::ReadFile;
using testing::RecordingSink;
using testing::TempDir;

// Accepts every report and keeps what was sent; answers gets with a fixed reply.
class RecordingDevice final : public FeatureDevice {
public:
    void setIdentifiers(std::uint16_t, std::uint16_t) override {}
    // Assigns and returns true, so open on this device never fails.
    bool open() override { return open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    // Appends each report in call order, so tests can index sent to check the exact packet
    // sequence the engine produced.
    bool sendFeature(const Payload& p) override {
        sent.push_back(p);
        return true;
    }
    // Copies the fixed reply and returns replyCount. The default of 65 matches the report length
    // the upgrade compares with; tests set 0 or -1 to act out an empty or failed read.
    int getFeature(Payload& p) override {
        p = reply;
        return replyCount;
    }
    // CompareVersion reads this value through releaseNumber, so tests set it to choose the
    // installed release.
    std::uint16_t releaseNumber() const override { return release; }
    std::vector<Payload> sent;
    Payload reply{};
    int replyCount = 65;
    std::uint16_t release = 0;
    bool open_ = true;
};

// The hello packet starts with four fixed bytes and then kGuardA. Each of the other listed
// commands carries kGuardB at bytes 4 to 7 and zeros from byte 8 on. The checksum request carries
// only the first three kGuardB bytes, with byte 7 zero.
TEST(IspProtocolTest, PacketsAndBlockTransform) {
    const Payload hello = IspPacket(kCmdHello);
    EXPECT_EQ((std::vector<std::uint8_t>(hello.begin(), hello.begin() + 8)),
              (std::vector<std::uint8_t>{0xA5, 0x5A, 0x55, 0xAA, kGuardA[0], kGuardA[1], kGuardA[2],
                                         kGuardA[3]}));
    for (std::uint8_t command : {kCmdQuerySecurity, kCmdEnterBoot, kCmdWriteStart, kCmdVerdict}) {
        const Payload p = IspPacket(command);
        EXPECT_TRUE(std::equal(kGuardB.begin(), kGuardB.end(), p.begin() + 4)) << int(command);
        EXPECT_TRUE(std::all_of(p.begin() + 8, p.end(), [](auto b) { return b == 0; }));
    }
    const Payload checksum = IspPacket(kCmdChecksum);
    EXPECT_TRUE(std::equal(kGuardB.begin(), kGuardB.end() - 1, checksum.begin() + 4));
    EXPECT_EQ(checksum[7], 0x00);

    // Both fields are written little-endian from byte 8: 0x0080 gives 80 00, and 908 = 0x038C
    // gives 8C 03.
    const Payload start = WriteStartPacket(0x0080, 908);
    EXPECT_EQ((std::vector<std::uint8_t>(start.begin() + 8, start.begin() + 12)),
              (std::vector<std::uint8_t>{0x80, 0x00, 0x8C, 0x03}));

    Payload block;
    // Each byte holds its own index, so any moved or changed position shows up in the comparison
    // below.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i);
    Payload transformed = block;
    TransformBlock(transformed);
    // The transform swaps the bytes at kSwapPositionA and kSwapPositionB, inverts the bytes at
    // kInvertPositionA and kInvertPositionB, and leaves every other byte alone.
    for (std::size_t i = 0; i < block.size(); ++i) {
        std::uint8_t expected = block[i];
        if (i == kSwapPositionA) expected = block[kSwapPositionB];
        if (i == kSwapPositionB) expected = block[kSwapPositionA];
        if (i == kInvertPositionA || i == kInvertPositionB)
            expected = static_cast<std::uint8_t>(~block[i]);
        EXPECT_EQ(transformed[i], expected) << i;
    }
    // A second application restores the block; the write test below relies on this to turn sent
    // blocks back into image bytes.
    TransformBlock(transformed);
    EXPECT_EQ(transformed, block);
}

class EngineTest : public ::testing::Test {
protected:
    // Done in the constructor so the engine drives device_ in every test of the fixture.
    EngineTest() { engine_.setDevice(&device_); }
    FakeTiming timing_;
    RecordingSink sink_;
    RecordingDevice device_;
    // Declared after timing_ and sink_, so members are built in declaration order and both exist
    // when the engine is constructed from them.
    IspEngine engine_{timing_, sink_};
};

TEST_F(EngineTest, WriteImageBlocksChecksumAndProgress) {
    std::vector<std::uint8_t> image(kFirmwareImageSize);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    ASSERT_EQ(engine_.WriteImage(image.data(), image.size()), kResultSuccess);
    // One write-start packet, then the image from offset 128 onward in 64-byte blocks. The first
    // 128 bytes are never sent, so block b carries image bytes 128 + 64*b onward.
    ASSERT_EQ(device_.sent.size(), 1u + 908u);
    EXPECT_EQ(device_.sent[0], WriteStartPacket(0x0080, 908));
    // The checksum is summed over the transformed bytes as they went out, not over the image
    // bytes.
    std::uint32_t sum = 0;
    for (std::size_t b = 0; b < 908; ++b) {
        Payload block = device_.sent[1 + b];
        for (auto v : block) sum += v;
        TransformBlock(block);
        ASSERT_TRUE(std::equal(block.begin(), block.end(), image.begin() + 128 + 64 * b)) << b;
    }
    EXPECT_EQ(engine_.checksum(), sum);
    // One progress value per block, rising from 10 to 97.
    EXPECT_EQ(sink_.values.size(), 908u);
    EXPECT_EQ(sink_.values.front(), 10);
    EXPECT_EQ(sink_.values.back(), 97);
    EXPECT_EQ(engine_.progress(), 97);
    EXPECT_EQ(timing_.sleptMs(), 910u * 15u);  // before 83, before each block, after the last
}

TEST_F(EngineTest, WriteImageShortLengths) {
    std::vector<std::uint8_t> image(200, 0x11);
    image[128] = 0x42;
    // A length of 129 leaves one byte past the skipped head. It goes out as one block: zeros with
    // 0x42 at index 0, then transformed.
    ASSERT_EQ(engine_.WriteImage(image.data(), 129), kResultSuccess);
    ASSERT_EQ(device_.sent.size(), 2u);
    EXPECT_EQ(device_.sent[0], WriteStartPacket(0x0080, 1));
    Payload expected{};
    expected[0] = 0x42;
    TransformBlock(expected);
    EXPECT_EQ(device_.sent[1], expected);

    device_.sent.clear();
    // A zero length and a null image both return success while sending nothing; sent is checked
    // empty below.
    EXPECT_EQ(engine_.WriteImage(image.data(), 0), kResultSuccess);
    EXPECT_EQ(engine_.WriteImage(nullptr, 129), kResultSuccess);
    // Nothing past the skipped head: no success is claimed for an empty transfer.
    EXPECT_EQ(engine_.WriteImage(image.data(), 128), kResultWriteStartRejected);
    EXPECT_TRUE(device_.sent.empty());
}

TEST_F(EngineTest, VerifyBuildsTheVerdictOnTheReply) {
    std::vector<std::uint8_t> image(kFirmwareImageSize, 0x01);
    ASSERT_EQ(engine_.WriteImage(image.data(), image.size()), kResultSuccess);
    // Reply bytes 12 to 63 get distinct values so the verdict packet can be checked to carry them
    // over unchanged.
    for (std::size_t i = 12; i < 64; ++i) device_.reply[i] = static_cast<std::uint8_t>(i);
    struct Case {
        std::uint8_t delta;
        int code;
        int progress;
        std::array<std::uint8_t, 4> verdict;
    };
    for (const Case& c : {Case{0, kResultSuccess, 100, {1, 0, 0, 0}},
                          Case{1, kResultChecksumMismatch, 99, {0xFF, 0, 0, 0}}}) {
        device_.sent.clear();
        // Only reply byte 8 is set, and the delta-0 case expects success, so the match this test
        // requires rests on the checksum's low byte. Delta 1 makes it differ: progress stops at 99
        // and the verdict starts with FF instead of 01.
        device_.reply[8] = static_cast<std::uint8_t>((engine_.checksum() & 0xFF) + c.delta);
        EXPECT_EQ(engine_.VerifyImage(), c.code);
        EXPECT_EQ(engine_.progress(), c.progress);
        ASSERT_EQ(device_.sent.size(), 2u);
        EXPECT_EQ(device_.sent[0], IspPacket(kCmdChecksum));
        const Payload& verdict = device_.sent[1];
        EXPECT_EQ(verdict[3], kCmdVerdict);
        EXPECT_TRUE(std::equal(c.verdict.begin(), c.verdict.end(), verdict.begin() + 8));
        EXPECT_TRUE(std::equal(verdict.begin() + 12, verdict.end(), device_.reply.begin() + 12));
    }
    // A read that returns no bytes ends verification with kResultVerifyFailed instead of a
    // checksum comparison.
    device_.replyCount = 0;
    EXPECT_EQ(engine_.VerifyImage(), kResultVerifyFailed);
}

TEST_F(EngineTest, ReplyIsTriedThreeTimesOnePauseApart) {
    // -1 makes every read fail, so each attempt at the reply fails and the switch is rejected. The
    // sink receives progress values 1, 2 and 3 on the way.
    device_.replyCount = -1;
    EXPECT_EQ(engine_.SwitchToBootLoader(0x1234), kResultSwitchRejected);
    EXPECT_EQ(timing_.sleptMs(), 4u * 15u);  // two command pauses, two between attempts
    EXPECT_EQ(sink_.values, (std::vector<int>{1, 2, 3}));
}

TEST_F(EngineTest, CompareVersionWritesTheReleaseWithoutLeadingZeros) {
    struct Case {
        std::uint16_t release;
        const char* version;
        int code;
    };
    // The release is written as lowercase hex without leading zeros and compared as exact text.
    // 0x0105 becomes "105", so "0105" differs. 0x01A0 becomes "1a0", so "1A0" differs. A release
    // of 0 becomes "0".
    for (const Case& c :
         {Case{0x0105, "105", kResultVersionEqual}, Case{0x0105, "0105", kResultVersionDiffers},
          Case{0x01A0, "1a0", kResultVersionEqual}, Case{0x01A0, "1A0", kResultVersionDiffers},
          Case{0, "0", kResultVersionEqual}}) {
        device_.release = c.release;
        EXPECT_EQ(engine_.CompareVersion(c.version), c.code) << c.version;
    }
}

// The descriptor's sizes themselves are tested with the shared parser; this is the length
// the upgrade compares with 65.
TEST(HidFeatureDeviceTest, FeatureReportLengthCountsTheReportIdByte) {
    // Puts the given items between a fixed head and a closing 0xC0 byte, so each case differs only
    // in the items under test.
    auto descriptor = [](const std::vector<std::uint8_t>& features) {
        static const std::uint8_t kHead[] = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01};
        std::vector<std::uint8_t> d(std::begin(kHead), std::end(kHead));
        for (std::uint8_t b : features) d.push_back(b);
        d.push_back(0xC0);
        return d;
    };
    const std::vector<std::uint8_t> feature64{0x75, 0x08, 0x95, 0x40, 0x09, 0x01, 0xB1, 0x02};
    const std::vector<std::uint8_t> feature63{0x75, 0x08, 0x95, 0x3F, 0x09, 0x01, 0xB1, 0x02};
    const std::vector<std::uint8_t> input64{0x75, 0x08, 0x95, 0x40, 0x09, 0x01, 0x81, 0x02};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::size_t length;
    };
    std::vector<std::uint8_t> withId4{0x85, 0x04};
    withId4.insert(withId4.end(), feature64.begin(), feature64.end());
    std::vector<std::uint8_t> cutShort = descriptor(feature64);
    cutShort.resize(cutShort.size() - 2);  // the feature item loses its data byte
    // The expected length is the report's data bytes plus one report ID byte, whether or not an ID
    // is declared: 64 gives 65 and 63 gives 64. A descriptor with no feature item, or a malformed
    // one, gives 0.
    const Case cases[] = {
        {"64 bytes, no report ID", descriptor(feature64), 65},
        {"63 bytes", descriptor(feature63), 64},
        {"report ID 4, 64 bytes", descriptor(withId4), 65},
        {"input only", descriptor(input64), 0},
        {"count item swallows the end of the collection", descriptor({0x75, 0x08, 0x95}), 0},
        {"malformed: item cut short", cutShort, 0},
        {"malformed: report ID 0", descriptor({0x85, 0x00, 0x75, 0x08, 0x95, 0x40, 0xB1, 0x02}), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(FeatureReportLength(c.bytes), c.length) << c.name;
}

TEST(HidFeatureDeviceTest, WithoutAMatchingInterfaceNothingIsOpen) {
    // These identifiers belong to no attached interface, so open fails. Each call then reports the
    // closed state: release 0, send false, get -1. close is called on a device that never opened.
    HidFeatureDevice device;
    device.setIdentifiers(0xFFFE, 0xFFFD);
    EXPECT_FALSE(device.open());
    EXPECT_FALSE(device.isOpen());
    EXPECT_EQ(device.releaseNumber(), 0);
    Payload payload{};
    EXPECT_FALSE(device.sendFeature(payload));
    EXPECT_EQ(device.getFeature(payload), -1);
    device.close();
    // A path that cannot be opened gives a length of 0.
    EXPECT_EQ(HidrawFeatureReportLength("/dev/no-such-hidraw"), 0u);
}

TEST(PreciseTimingTest, PausesNeverEndEarly) {
    PreciseTiming timing;
    timing.setFineResolution(true);
    // Each pause is timed with steady_clock and must last at least the requested milliseconds;
    // fine resolution is switched back off at the end.
    for (int ms : {1, 2, 5}) {
        const auto start = std::chrono::steady_clock::now();
        timing.sleepMs(ms);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(ms)) << ms;
    }
    timing.setFineResolution(false);
}

TEST(LoggingHidAccessTest, OneLinePerTransfer) {
    TempDir dir;
    {
        std::string error;
        const auto log = hidshared::ReportLog::open(dir / "reports.log", error);
        ASSERT_TRUE(log) << error;
        RecordingDevice inner;
        class Access final : public HidAccess {
        public:
            // Every device this access creates is a fresh RecordingDevice. LoggingHidAccess wraps
            // what createDevice returns, so the send and get below each write one log line.
            std::unique_ptr<FeatureDevice> createDevice() override {
                return std::make_unique<RecordingDevice>();
            }
        } access;
        LoggingHidAccess logging(access, *log);
        auto device = logging.createDevice();
        device->sendFeature(IspPacket(kCmdHello));
        Payload reply;
        device->getFeature(reply);
    }
    // Each line is the direction, the field 00, and the 64 payload bytes as lowercase hex. The
    // hello line is 16 digits of packet head plus 112 zeros; the read returns a zero reply, which
    // gives 128 zeros.
    const std::string expected = "SET 00 a55a55aa3cc36996" + std::string(112, '0') + "\n" + "GET 00 " +
                                 std::string(128, '0') + "\n";
    EXPECT_EQ(ReadFile(dir / "reports.log"), expected);
}

TEST(ProgressSinkTest, DatagramToTheConfiguredSocket) {
    TempDir dir;
    const std::string path = dir / "tessaro.sock";
    // A datagram socket bound at a path in the temp folder stands in for the progress listener.
    const int receiver = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    ASSERT_GE(receiver, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // snprintf truncates a path longer than sun_path instead of writing past it.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    // The caller's value is saved so the variable can be restored, or unset again, at the end.
    const char* saved = std::getenv(kProgressSocketVariable);
    const std::string savedValue = saved ? saved : "";
    // One sink serves all three posts, so the socket path is taken from the environment at post
    // time, not when the sink is built.
    SocketProgressSink sink;
    ::unsetenv(kProgressSocketVariable);
    sink.post(1);  // unset: nothing happens
    ::setenv(kProgressSocketVariable, (dir / "nobody.sock").c_str(), 1);
    sink.post(2);  // nobody listening
    ::setenv(kProgressSocketVariable, path.c_str(), 1);
    sink.post(520);
    char buffer[32] = {};
    const ssize_t n = ::recv(receiver, buffer, sizeof buffer, MSG_DONTWAIT);
    // The value arrives as decimal text with no terminator; a failed receive gives n < 0, which is
    // mapped to an empty string.
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), "520");
    EXPECT_LT(::recv(receiver, buffer, sizeof buffer, MSG_DONTWAIT), 0);  // exactly one datagram
    ::close(receiver);
    if (saved) ::setenv(kProgressSocketVariable, savedValue.c_str(), 1);
    else ::unsetenv(kProgressSocketVariable);
}

}  // namespace
}  // namespace fimbrel
