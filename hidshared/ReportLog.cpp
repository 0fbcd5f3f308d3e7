/*
 * Writes the report log. open creates the file or appends to it, and logSet and logGet both pass
 * through write. write builds one fixed-width line without holding the lock, then writes and
 * flushes it under the mutex, so lines from several threads sharing one ReportLog never mix within
 * a line.
 */
#include "hidshared/ReportLog.h"

#include <cerrno>
#include <system_error>

namespace hidshared {
namespace {

constexpr char kSetDirection[] = "SET";
constexpr char kGetDirection[] = "GET";
constexpr char kAppendMode[] = "a";
// Indexed by a nibble, 0 to 15, so every byte becomes two lower-case digits.
constexpr char kHexDigits[] = "0123456789abcdef";

// High nibble first: 0xA7 gives "a7" and 0x04 gives "04".
void appendHex(std::string& out, std::uint8_t byte) {
    out.push_back(kHexDigits[byte >> 4]);
    out.push_back(kHexDigits[byte & 0x0F]);
}

// "<direction> <id> <payload hex>\n"
std::string formatLine(const char* direction, std::uint8_t reportId,
                       std::span<const std::uint8_t> payload) {
    std::string line(direction);
    // Reserves room for the prefix, then 4 characters for the space, the two ID digits and the
    // second space, then 128 payload digits and the newline. For "SET" that is 3 + 4 + 128 + 1 =
    // 136 characters.
    line.reserve(line.size() + 4 + 2 * kLoggedPayloadSize + 1);
    line.push_back(' ');
    appendHex(line, reportId);
    line.push_back(' ');
    // Every line holds exactly 64 bytes. The payload {0x01, 0x02} is written as "0102" followed by
    // 124 zeros, and bytes past the 64th are dropped.
    for (std::size_t i = 0; i < kLoggedPayloadSize; ++i)
        appendHex(line, i < payload.size() ? payload[i] : 0);
    line.push_back('\n');
    return line;
}

}  // namespace

std::unique_ptr<ReportLog> ReportLog::open(const std::string& path, std::string& error) {
    File file(std::fopen(path.c_str(), kAppendMode));
    if (!file) {
        // errno is copied at once, before building the message can change it.
        const int reason = errno;
        error = "cannot open the report log " + path + ": " + std::generic_category().message(reason);
        return nullptr;
    }
    // Cleared on success so the caller never sees text left from an earlier failure.
    error.clear();
    // Uses plain new because the constructor is private, which std::make_unique cannot reach.
    return std::unique_ptr<ReportLog>(new ReportLog(std::move(file)));
}

void ReportLog::logSet(std::uint8_t reportId, std::span<const std::uint8_t> payload) {
    write(kSetDirection, reportId, payload);
}

void ReportLog::logGet(std::uint8_t reportId, std::span<const std::uint8_t> payload) {
    write(kGetDirection, reportId, payload);
}

void ReportLog::write(const char* direction, std::uint8_t reportId,
                      std::span<const std::uint8_t> payload) {
    // Formatting happens before the lock is taken, so the lock covers only the write and the
    // flush. The flush puts each line in the file straight away. The result of fwrite is ignored.
    const std::string line = formatLine(direction, reportId, payload);
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), file_.get());
    std::fflush(file_.get());
}

}  // namespace hidshared
