/*
 * These tests drive DeviceComm against a FakeDevice that records each set and get, while a
 * CountingSleeper records every pause. A command sends one 64-byte set and reads a status back; a
 * status of 0xFF causes one resend. A series slices a buffer into 64-byte sets with no gets. Sends
 * are refused when the device status is 0 or after a quit's grace time has run out, and failures
 * are counted as lost transfers. Further tests cover the product id, verbose slice printing, the
 * flushed report log and the process-wide log, and that MonotonicSleeper never wakes early.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <set>
#include <thread>

#include "FakeDevice.h"
#include "Helper/DeviceComm.h"
#include "Helper/ProcessReportLog.h"
#include "Helper/QuitGrace.h"
#include "Helper/Sleeper.h"

namespace {

// Each test gets a fresh fake, sleeper and comm.
class DeviceCommTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeDevice> fake = std::make_shared<FakeDevice>();
    CountingSleeper sleeper;
    // `fake` and `sleeper` are declared before `comm`, so both are constructed before `comm` is
    // built from them. No report log is given.
    DeviceComm comm{fake, DeviceComm::Options{&sleeper, nullptr}};

    // The buffer holds 65 bytes, but only its first 64 are sent, as the set checks below show.
    static std::array<std::uint8_t, 65> command(std::uint8_t code) {
        std::array<std::uint8_t, 65> buffer{};
        buffer[0] = 0x04;
        buffer[1] = code;
        return buffer;
    }
};

TEST_F(DeviceCommTest, CommandReplyDecidesOnOneResend) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> replies;
        std::size_t sets, gets;
    };
    // Each case lists the status bytes returned by successive gets. Tracing "rejected once": set,
    // get returns 0xFF, set, get returns 0x00, giving 2 sets and 2 gets. A second 0xFF still
    // returns true and causes no third send.
    const Case cases[] = {
        {"accepted", {0x00}, 1, 1},
        {"other value accepted", {0x01}, 1, 1},
        {"rejected once", {0xFF, 0x00}, 2, 2},
        {"rejected twice: no third send", {0xFF, 0xFF}, 2, 2},
    };
    for (const Case& c : cases) {
        auto device = std::make_shared<FakeDevice>();
        device->replyStatus = c.replies;
        CountingSleeper pauses;
        DeviceComm link(device, {&pauses, nullptr});
        const auto buffer = command(0x18);
        EXPECT_TRUE(link.sendDeviceData(buffer)) << c.what;
        EXPECT_EQ(device->setCount(), c.sets) << c.what;
        EXPECT_EQ(device->getCount(), c.gets) << c.what;
        // Each set and each get is preceded by one HID_SLEEP pause, so one exchange gives 2 pauses
        // and a resend gives 4.
        EXPECT_EQ(pauses.pauses.size(), 2 * c.sets) << c.what;  // before each set and each get
        for (const auto& p : pauses.pauses) EXPECT_EQ(p, HID_SLEEP);
        // The resend carries the same 64 bytes as the first set.
        for (const Transfer& t : device->transfers) {
            if (t.isSet) {
                EXPECT_EQ(t.bytes, std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 64))
                    << c.what;
            }
        }
        EXPECT_EQ(buffer, command(0x18)) << "the caller's buffer is not changed";
    }
}

// transfers[0] is the first set and [1] its read-back. transfers[2] is the resend, sized by the
// 20-byte reply rather than 64.
TEST_F(DeviceCommTest, ResendUsesTheReplyLength) {
    fake->replyStatus = {0xFF};
    fake->replyLength = 20;
    EXPECT_TRUE(comm.sendDeviceData(command(0x11)));
    ASSERT_EQ(fake->setCount(), 2u);
    EXPECT_EQ(fake->transfers[0].bytes.size(), 64u);
    EXPECT_EQ(fake->transfers[2].bytes.size(), 20u);
}

TEST_F(DeviceCommTest, CommandFailures) {
    // The first set fails, so the send returns false at once.
    fake->failingSets = {0};
    EXPECT_FALSE(comm.sendDeviceData(command(0x18)));
    EXPECT_EQ(fake->getCount(), 0u) << "no get follows a failed set";

    auto getless = std::make_shared<FakeDevice>();
    getless->failGets = true;
    DeviceComm link(getless, {&sleeper, nullptr});
    EXPECT_FALSE(link.sendDeviceData(command(0x18)));

    // The reply 0xFF asks for a resend, and that second set (index 1) fails after one get.
    auto resendFails = std::make_shared<FakeDevice>();
    resendFails->replyStatus = {0xFF};
    resendFails->failingSets = {1};
    DeviceComm third(resendFails, {&sleeper, nullptr});
    EXPECT_FALSE(third.sendDeviceData(command(0x18)));
    EXPECT_EQ(resendFails->getCount(), 1u);

    // A buffer shorter than 64 bytes is refused.
    const std::array<std::uint8_t, 10> tooShort{};
    EXPECT_FALSE(comm.sendDeviceData(tooShort));
}

// A series of length L sends L/64 − 1 reports. With 64 that is 0 reports; with 640 it is 9,
// covering bytes 0–575 of the 780-byte image. No get follows, and each set gets one pause.
TEST_F(DeviceCommTest, SeriesSendsLengthOver64MinusOneReports) {
    std::array<std::uint8_t, 780> image{};
    std::iota(image.begin(), image.end(), 0);
    EXPECT_TRUE(comm.sendDeviceData(image, 64));
    EXPECT_TRUE(fake->transfers.empty());

    EXPECT_TRUE(comm.sendDeviceData(image, 640));
    ASSERT_EQ(fake->transfers.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_TRUE(fake->transfers[i].isSet);
        EXPECT_EQ(fake->transfers[i].bytes,
                  std::vector<std::uint8_t>(image.begin() + 64 * i, image.begin() + 64 * (i + 1)));
    }
    EXPECT_EQ(fake->getCount(), 0u);
    EXPECT_EQ(sleeper.pauses.size(), 9u);
}

TEST_F(DeviceCommTest, SeriesStopsAtTheFirstFailedSet) {
    // Set indices count failed attempts too. Index 2 is the third set, and the series stops there.
    fake->failingSets = {2};
    std::array<std::uint8_t, 576> image{};
    EXPECT_FALSE(comm.sendDeviceData(image, 640));
    EXPECT_EQ(fake->setCount(), 3u);
}

TEST_F(DeviceCommTest, SeriesRefusesABufferShorterThanItsSlices) {
    // Length 640 needs 9 slices, which is 576 bytes. A 500-byte buffer falls short, so nothing is
    // sent.
    std::array<std::uint8_t, 500> image{};
    EXPECT_FALSE(comm.sendDeviceData(image, 640));
    EXPECT_TRUE(fake->transfers.empty());
}

TEST_F(DeviceCommTest, AbsentKeyboardGetsNothing) {
    // With status 0, every kind of send returns without a transfer or a pause. After status 1, a
    // data report is a single set with one pause.
    comm.setDeviceStatus(0);
    std::array<std::uint8_t, 640> buffer = {0x04, 0x18};
    EXPECT_FALSE(comm.sendDeviceData(buffer));
    EXPECT_FALSE(comm.sendDeviceData(buffer, 640));
    comm.sendDataReport(buffer);
    EXPECT_TRUE(fake->transfers.empty());
    EXPECT_TRUE(sleeper.pauses.empty());

    comm.setDeviceStatus(1);
    comm.sendDataReport(buffer);
    ASSERT_EQ(fake->transfers.size(), 1u);
    EXPECT_TRUE(fake->transfers[0].isSet);
    EXPECT_EQ(sleeper.pauses.size(), 1u);
}

// Lost transfers tell a caller that a download did not reach the keyboard whole; a refusal
// (0xFF) is an answer, not a loss, and a buffer too short is the caller's own mistake.
TEST_F(DeviceCommTest, CountsTransfersThatDidNotHappen) {
    struct Case {
        const char* what;
        std::set<std::size_t> failingSets;
        bool failGets;
        bool absent;
        std::vector<std::uint8_t> replies;
        std::uint64_t lost;
    };
    // Each case makes the same four sends: a command, a 640-byte series, a data report and a
    // 10-byte command. In the {3, 4} case, sets 0 (command), 1 and 2 go through and set 3 fails,
    // stopping the series (1 lost). The data report is set 4 and fails (2 lost). When the keyboard
    // is absent, each of the four sends counts, the short one included.
    const Case cases[] = {
        {"all through", {}, false, false, {}, 0},
        {"refused twice", {}, false, false, {0xFF, 0xFF}, 0},
        {"command's set fails", {0}, false, false, {}, 1},
        {"read-backs fail", {}, true, false, {}, 1},
        {"a series stops at its failed report; a lone data report fails", {3, 4}, false, false, {}, 2},
        {"keyboard absent: every send", {}, false, true, {}, 4},
    };
    for (const Case& c : cases) {
        auto device = std::make_shared<FakeDevice>();
        device->failingSets = c.failingSets;
        device->failGets = c.failGets;
        device->replyStatus = c.replies;
        DeviceComm link(device, {&sleeper, nullptr});
        link.setDeviceStatus(c.absent ? 0 : 1);
        std::array<std::uint8_t, 640> image{};
        link.sendDeviceData(command(0x18));
        link.sendDeviceData(image, 640);
        link.sendDataReport(image);
        link.sendDeviceData(std::array<std::uint8_t, 10>{});
        EXPECT_EQ(link.lostTransfers(), c.lost) << c.what;
    }
}

// A quit asked by a signal leaves the download in progress its grace time: transfers go through
// until it has run out and are refused after, counted as lost, so the quit is never held up
// longer. The grace time is the process's, so it is tried in a child process.
TEST_F(DeviceCommTest, TransfersAreRefusedOnceAQuitsGraceTimeHasRunOut) {
    // EXPECT_EXIT runs this lambda in a child process, so it reports its result as the exit code.
    // 0 means the command went through during the grace time, and afterwards both sends were
    // refused, added no transfers and each counted as one lost transfer.
    const auto quitDuringADownload = [this] {
        std::array<std::uint8_t, 640> image{};
        startQuitGrace();
        const bool during = comm.sendDeviceData(command(0x18)) && comm.lostTransfers() == 0;
        // Polls every 10 ms until the grace time is over.
        while (!quitGraceOver()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const std::size_t sent = fake->transfers.size();
        const bool after = !comm.sendDeviceData(command(0x02)) && !comm.sendDeviceData(image, 640) &&
                           fake->transfers.size() == sent && comm.lostTransfers() == 2;
        std::exit(during && after ? 0 : 1);
    };
    EXPECT_EXIT(quitDuringADownload(), ::testing::ExitedWithCode(0), "");
}

TEST_F(DeviceCommTest, ProductIdComesFromTheDevice) {
    // The fixture's fake has no ProductID property, so the result is 0.
    EXPECT_EQ(comm.productId(), 0);
    auto device = std::make_shared<FakeDevice>();
    device->properties.emplace("ProductID", std::int64_t{0x0256});
    EXPECT_EQ(DeviceComm(device, {&sleeper, nullptr}).productId(), 0x0256);
    device->properties["ProductID"] = std::string("0256");  // wrong kind counts as missing
    EXPECT_EQ(DeviceComm(device, {&sleeper, nullptr}).productId(), 0);
}

// In verbose mode each slice is printed as "newArr-<index> [bytes…". 192/64 − 1 gives 2 slices,
// and image[64] = 200 marks the first byte of slice 1.
TEST_F(DeviceCommTest, SliceDiagnosticOnlyWhenVerbose) {
    std::array<std::uint8_t, 128> image{};
    image[64] = 200;
    for (const bool verbose : {false, true}) {
        setVerboseReportDiagnostics(verbose);
        ::testing::internal::CaptureStdout();
        comm.sendDeviceData(image, 192);
        const std::string out = ::testing::internal::GetCapturedStdout();
        if (verbose) {
            EXPECT_NE(out.find("newArr-0 [0, 0, 0"), std::string::npos);
            EXPECT_NE(out.find("newArr-1 [200, 0"), std::string::npos);
        } else {
            EXPECT_EQ(out, "");
        }
    }
    // The setting is process-wide, so it is turned off again for the tests that follow.
    setVerboseReportDiagnostics(false);
}

TEST(ReportLog, OneFlushedLinePerTransfer) {
    // The process id in the file name keeps separate test runs from sharing a file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("reportlog-" + std::to_string(::getpid()) + ".txt");
    std::filesystem::remove(path);
    std::string error;
    std::shared_ptr<hidshared::ReportLog> log = hidshared::ReportLog::open(path.string(), error);
    ASSERT_TRUE(log) << error;
    auto fake = std::make_shared<FakeDevice>();
    fake->replyStatus = {0xFF};
    CountingSleeper sleeper;
    DeviceComm comm(fake, {&sleeper, log});
    std::array<std::uint8_t, 64> report{0x04, 0xAB};
    comm.sendDeviceData(report);

    std::ifstream in(path);  // readable before the log is closed: every line is flushed
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Each line holds a direction, the report id in hex and 64 bytes as 128 hex digits, the same
    // three fields that ctltest::replay splits. Here 4 + 124 digits make 128.
    const std::string set = "SET 04 04ab" + std::string(124, '0');
    // The rejected reply has 0xFF in byte 3, followed by 120 zero digits. The resend is logged
    // identically to the first set, and its all-zero reply is accepted.
    const std::string getRejected = "GET 04 000000ff" + std::string(120, '0');
    const std::string getAccepted = "GET 04 " + std::string(128, '0');
    EXPECT_EQ(lines, (std::vector<std::string>{set, getRejected, set, getAccepted}));
    std::filesystem::remove(path);
}

TEST(ReportLog, ProcessLogNeedsAWritableFile) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("processlog-" + std::to_string(::getpid()) + ".txt");
    std::string error;
    // Opening a writable path installs the process-wide log.
    ASSERT_TRUE(openProcessReportLog(path.string(), error)) << error;
    EXPECT_NE(processReportLog(), nullptr);
    // A failed open leaves no log at all, not the earlier one.
    EXPECT_FALSE(openProcessReportLog("/nonexistent-dir/log.txt", error));
    // The error text names the path that failed.
    EXPECT_EQ(processReportLog(), nullptr);
    EXPECT_NE(error.find("/nonexistent-dir/log.txt"), std::string::npos) << error;
    closeProcessReportLog();
    std::filesystem::remove(path);
}

}  // namespace

namespace {

TEST(MonotonicSleeper, NeverReturnsEarly) {
    const auto start = std::chrono::steady_clock::now();
    // Checked on the steady clock, which does not go backwards.
    MonotonicSleeper::instance().pause(HID_SLEEP);
    EXPECT_GE(std::chrono::steady_clock::now() - start, HID_SLEEP);
}

// Pauses shorter than, near and beyond the spin margin, repeated so that the margin moves
// between them: none ends before its duration.
TEST(MonotonicSleeper, NeverReturnsEarlyWhateverTheMargin) {
    using std::chrono::microseconds;
    MonotonicSleeper sleeper;
    for (const auto duration :
         {microseconds(1), microseconds(30), microseconds(200), microseconds(600), microseconds(5000)}) {
        for (int i = 0; i < 20; ++i) {
            const auto start = std::chrono::steady_clock::now();
            sleeper.pause(duration);
            const auto slept = std::chrono::steady_clock::now() - start;
            // Stops at the first early wake-up and prints the duration in microseconds with the
            // sleeper's current margin in nanoseconds.
            ASSERT_GE(slept, duration)
                << duration.count() << " us, margin " << sleeper.margin().count() << " ns";
        }
    }
}

}  // namespace
