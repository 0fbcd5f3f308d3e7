#pragma once

// The --report-log file: one line per feature report set to or got from a keyboard,
//     SET 04 <128 lower-case hex digits>
//     GET 04 <128 lower-case hex digits>
// the report ID byte first, then the 64 payload bytes. The file is appended to, never
// truncated, and every line is flushed as it is written.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace hidshared {

// Payload bytes written per line; a shorter payload is padded with zeros, a longer one cut.
inline constexpr std::size_t kLoggedPayloadSize = 64;

class ReportLog {
public:
    // Opens `path` for appending, creating the file when it is missing. Nothing when it cannot
    // be opened (a directory, a folder that does not exist, no permission); `error` then holds
    // one line naming the path and the reason, e.g.
    // "cannot open the report log /x/r.log: No such file or directory".
    static std::unique_ptr<ReportLog> open(const std::string& path, std::string& error);

    ReportLog(const ReportLog&) = delete;
    ReportLog& operator=(const ReportLog&) = delete;

    // One line each; safe to call from several threads. A failed write is not reported:
    // the log only observes transfers and never changes their outcome.
    void logSet(std::uint8_t reportId, std::span<const std::uint8_t> payload);
    void logGet(std::uint8_t reportId, std::span<const std::uint8_t> payload);

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    using File = std::unique_ptr<std::FILE, FileCloser>;

    explicit ReportLog(File file) : file_(std::move(file)) {}
    void write(const char* direction, std::uint8_t reportId, std::span<const std::uint8_t> payload);

    std::mutex mutex_;
    File file_;
};

}  // namespace hidshared
