/*
 * Writes one text line per feature-report transfer to a file opened for appending, and keeps a
 * process-wide ReportLog in a static shared pointer behind a static mutex. formatLine builds the
 * direction, the ID as two hex digits and exactly 64 payload bytes as hex. write adds the newline,
 * and only the file write and flush happen under the instance's mutex.
 */
#include "Helper/ReportLog.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::size_t kLoggedPayloadSize = 64;
constexpr char kHexDigits[] = "0123456789abcdef";

std::mutex& processLogMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<ReportLog>& processLogSlot()
{
    static std::shared_ptr<ReportLog> log;
    return log;
}

void appendHex(std::string& out, std::uint8_t byte)
{
    out.push_back(kHexDigits[byte >> 4]);
    out.push_back(kHexDigits[byte & 0x0F]);
}

}  // namespace

// If fopen fails, file_ stays null; isOpen reports this, and write then does nothing.
ReportLog::ReportLog(const std::string& path) : file_(std::fopen(path.c_str(), "a")) {}

ReportLog::~ReportLog() = default;

std::string ReportLog::formatLine(const char* direction, std::uint8_t reportId,
                                  std::span<const std::uint8_t> payload)
{
    std::string line(direction);
    line.push_back(' ');
    appendHex(line, reportId);
    line.push_back(' ');
    for (std::size_t i = 0; i < kLoggedPayloadSize; ++i)
        appendHex(line, i < payload.size() ? payload[i] : 0);
    return line;
}

void ReportLog::write(const char* direction, std::uint8_t reportId,
                      std::span<const std::uint8_t> payload)
{
    if (!file_)
        return;
    std::string line = formatLine(direction, reportId, payload);
    line.push_back('\n');
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), file_.get());
    std::fflush(file_.get());
}

void ReportLog::logSet(std::uint8_t reportId, std::span<const std::uint8_t> payload)
{
    write("SET", reportId, payload);
}

void ReportLog::logGet(std::uint8_t reportId, std::span<const std::uint8_t> payload)
{
    write("GET", reportId, payload);
}

std::shared_ptr<ReportLog> ReportLog::processLog()
{
    std::lock_guard lock(processLogMutex());
    return processLogSlot();
}

bool ReportLog::openProcessLog(const std::string& path)
{
    auto log = std::make_shared<ReportLog>(path);
    std::lock_guard lock(processLogMutex());
    // A log that failed to open still removes any earlier process log.
    if (!log->isOpen()) {
        processLogSlot().reset();
        return false;
    }
    processLogSlot() = std::move(log);
    return true;
}

void ReportLog::closeProcessLog()
{
    std::lock_guard lock(processLogMutex());
    processLogSlot().reset();
}
