/*
 * Exercises ReportLog, which appends one text line per transfer to a file. Each line is "SET" or
 * "GET", the report ID as two hex digits, and the payload as exactly 128 hex digits: shorter
 * payloads are padded with zeros and longer ones cut after 64 bytes. Each test works in its own
 * mkdtemp folder, removed in TearDown. The tests cover the line format, writing each line before
 * the log closes, appending to existing content, the open error message, and whole lines from
 * concurrent writers.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "hidshared/ReportLog.h"

namespace {

namespace fs = std::filesystem;
using hidshared::ReportLog;

// A fresh folder below the system's temporary folder, removed at the end.
class ReportLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so it needs the string's writable buffer.
        std::string pattern = (fs::temp_directory_path() / "reportlog-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "reports.log").string();
    }
    void TearDown() override {
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Records a failure if opening fails or leaves an error text, but still returns the pointer,
    // so callers ASSERT on it before use.
    std::unique_ptr<ReportLog> openLog(const std::string& path) {
        std::string error;
        auto log = ReportLog::open(path, error);
        EXPECT_TRUE(log) << error;
        EXPECT_EQ(error, "");
        return log;
    }

    std::string contents() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(ReportLogTest, OneLinePerTransferWithTheReportIdAndSixtyFourPayloadBytes) {
    std::array<std::uint8_t, 64> full{};
    full[0] = 0x04;
    full[1] = 0xAB;
    full[63] = 0xFF;
    const std::vector<std::uint8_t> shortPayload = {0xA5, 0x5A};
    std::vector<std::uint8_t> longPayload(70, 0x11);
    {
        auto log = openLog(path_);
        ASSERT_TRUE(log);
        log->logSet(0x04, full);
        log->logGet(0x00, shortPayload);  // padded with zeros
        log->logSet(0xFE, longPayload);   // cut after 64 bytes
        log->logGet(0x04, {});
    }
    // Every payload takes 128 digits: "04ab" + 122 zeros + "ff", "a55a" + 124 zeros, 64 of the 70
    // bytes as "11", and an empty payload as all zeros.
    const std::string expected = "SET 04 04ab" + std::string(122, '0') + "ff\n" + "GET 00 a55a" +
                                 std::string(124, '0') + "\n" + "SET fe " + std::string(128, '1') +
                                 "\n" + "GET 04 " + std::string(128, '0') + "\n";
    EXPECT_EQ(contents(), expected);
}

TEST_F(ReportLogTest, EveryLineIsInTheFileBeforeTheLogCloses) {
    auto log = openLog(path_);
    ASSERT_TRUE(log);
    const std::array<std::uint8_t, 64> payload{0x18};
    log->logSet(0x04, payload);
    // Read while the log is still open, so each line must already be in the file.
    EXPECT_EQ(contents(), "SET 04 18" + std::string(126, '0') + "\n");
    log->logGet(0x04, payload);
    // Each line is "SET 04 " (7 characters), 128 digits and a newline, 136 in all.
    EXPECT_EQ(contents().size(), 2 * (7u + 128u + 1u));
}

TEST_F(ReportLogTest, AppendsToWhatTheFileHolds) {
    const std::string earlier = "earlier run\n";
    std::ofstream(path_, std::ios::binary) << earlier;
    const std::array<std::uint8_t, 64> payload{};
    for (int run = 0; run < 2; ++run) {
        auto log = openLog(path_);
        ASSERT_TRUE(log);
        log->logSet(0x00, payload);
    }
    const std::string line = "SET 00 " + std::string(128, '0') + "\n";
    EXPECT_EQ(contents(), earlier + line + line);
}

TEST_F(ReportLogTest, UnwritablePathIsRefusedWithOneLineNamingIt) {
    struct Case {
        const char* what;
        std::string path;
        const char* reason;
    };
    // The reason after the colon is the system's error text for the failed open.
    const Case cases[] = {
        {"a directory", dir_.string(), "Is a directory"},
        {"a folder that does not exist", (dir_ / "missing" / "reports.log").string(),
         "No such file or directory"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(ReportLog::open(c.path, error), nullptr) << c.what;
        EXPECT_EQ(error, "cannot open the report log " + c.path + ": " + c.reason) << c.what;
    }
    // A failed open must not create the missing folder.
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(ReportLogTest, LinesFromSeveralThreadsNeverInterleave) {
    constexpr int kThreads = 4;
    constexpr int kLinesEach = 200;
    {
        auto log = openLog(path_);
        ASSERT_TRUE(log);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&log, t] {
                // The first payload byte is the thread number, and even threads SET while odd ones
                // GET. That is why the pattern allows only 00/02 after SET and 01/03 after GET.
                const std::array<std::uint8_t, 64> payload{static_cast<std::uint8_t>(t)};
                for (int i = 0; i < kLinesEach; ++i)
                    (t % 2 ? log->logGet(0x04, payload) : log->logSet(0x04, payload));
            });
        for (auto& thread : threads) thread.join();
    }
    std::ifstream in(path_);
    // Anchored on both ends, so two lines spliced together, or a line torn apart, cannot match.
    const std::regex format("^(SET 04 0[02]|GET 04 0[13])0{126}$");
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines)
        ASSERT_TRUE(std::regex_match(line, format)) << line;
    EXPECT_EQ(lines, kThreads * kLinesEach);
}

}  // namespace
