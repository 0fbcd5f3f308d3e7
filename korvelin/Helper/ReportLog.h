#pragma once

// Optional log of every feature report set to or got from a device, one line per transfer,
// flushed at once:  "SET 04 <128 lower-case hex digits>" / "GET 04 <...>".

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <span>
#include <string>

class ReportLog {
public:
    // Opens `path` for appending. isOpen() tells whether that worked.
    explicit ReportLog(const std::string& path);
    ~ReportLog();
    ReportLog(const ReportLog&) = delete;
    ReportLog& operator=(const ReportLog&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    // Writes one line; a payload shorter than 64 bytes is padded with zeros, a longer one cut.
    void logSet(std::uint8_t reportId, std::span<const std::uint8_t> payload);
    void logGet(std::uint8_t reportId, std::span<const std::uint8_t> payload);

    // One log line without its newline, e.g. "SET 04 0418...".
    static std::string formatLine(const char* direction, std::uint8_t reportId,
                                  std::span<const std::uint8_t> payload);

    // Process-wide log used by every transport (nullptr when none). Set once at start-up.
    static std::shared_ptr<ReportLog> processLog();
    // Opens the process-wide log; false (and no log) when the file cannot be opened.
    static bool openProcessLog(const std::string& path);
    static void closeProcessLog();

private:
    void write(const char* direction, std::uint8_t reportId, std::span<const std::uint8_t> payload);

    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> file_;
    std::mutex mutex_;
};
