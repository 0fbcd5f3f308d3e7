/*
 * Converts Intel HEX text into a flat binary file. convert reads the source in 1 MiB chunks and
 * splits it into blank-separated tokens, each one record. Converter checks each record's length
 * and checksum, keeps the base address set by segment and linear records, and passes data bytes to
 * RunWriter. RunWriter gathers contiguous bytes and writes each run with pwrite at its absolute
 * offset. HexToBin opens both files and refuses to convert a file onto itself. After conversion it
 * flushes and closes the destination, and a late write failure becomes kHexWriteFailed only when
 * conversion succeeded.
 */
#include "IntelHex.h"
#include "FileDescriptor.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fimbrel {
namespace {

constexpr std::size_t kReadChunk = 1 << 20;
// A run is written once it reaches 1 MiB, bounding memory for long contiguous data.
constexpr std::size_t kRunFlushBytes = 1 << 20;
constexpr std::size_t kRecordOverhead = 5;  // count, address (2), type, checksum
constexpr std::uint8_t kTypeData = 0x00;
constexpr std::uint8_t kTypeEnd = 0x01;
constexpr std::uint8_t kTypeSegment = 0x02;
constexpr std::uint8_t kTypeLinear = 0x04;
// Example: segment value 0x1000 gives base 0x10000 (times 16); linear value 0x0001 also gives
// 0x10000 (times 65536).
constexpr std::uint64_t kSegmentShift = 4;
constexpr std::uint64_t kLinearShift = 16;
// A set high nibble marks a non-hex character, which record() tests with & 0xF0.
constexpr std::uint8_t kNotHex = 0xFF;

constexpr std::array<std::uint8_t, 256> makeHexTable() {
    std::array<std::uint8_t, 256> table{};
    for (auto& v : table) v = kNotHex;
    for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<std::uint8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<std::uint8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<std::uint8_t>(c - 'A' + 10);
    return table;
}
constexpr auto kHexValue = makeHexTable();

constexpr std::array<bool, 256> makeBlankTable() {
    std::array<bool, 256> table{};
    for (char c : {' ', '\t', '\n', '\v', '\f', '\r'}) table[static_cast<unsigned char>(c)] = true;
    return table;
}
constexpr auto kIsBlank = makeBlankTable();

// Collects consecutive data into runs and writes each run at its offset; positions never
// written read as zero. Data at or beyond limit is dropped.
class RunWriter {
public:
    RunWriter(int fd, std::uint64_t limit) : fd_(fd), limit_(limit) {}

    bool write(std::uint64_t offset, const std::uint8_t* data, std::size_t n) {
        // Data wholly at or past the limit counts as written.
        if (offset >= limit_) return true;
        // Example: limit 100, offset 96 and 16 bytes keep 4.
        n = static_cast<std::size_t>(std::min<std::uint64_t>(n, limit_ - offset));
        // A gap or a full run ends the current run, which is written before the new one starts.
        if (run_.empty() || offset != runStart_ + run_.size() || run_.size() >= kRunFlushBytes) {
            if (!flush()) return false;
            runStart_ = offset;
        }
        run_.insert(run_.end(), data, data + n);
        return true;
    }

    bool flush() {
        std::size_t done = 0;
        while (done < run_.size()) {
            const ssize_t n = ::pwrite(fd_, run_.data() + done, run_.size() - done,
                                       static_cast<off_t>(runStart_ + done));
            if (n < 0 && errno == EINTR) continue;
            // A write of zero bytes counts as failure instead of looping.
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        run_.clear();
        return true;
    }

private:
    int fd_;
    std::uint64_t limit_;
    std::uint64_t runStart_ = 0;
    std::vector<std::uint8_t> run_;
};

class Converter {
public:
    explicit Converter(RunWriter& out) : out_(out) {}

    // Code of one record, or -1 to go on.
    int record(const unsigned char* line, std::size_t length) {
        if (length > kHexMaxLineChars) return kHexLineTooLong;
        if (length < kHexMinLineChars) return kHexLineTooShort;
        if (line[0] != ':') return kHexNoColon;
        // A colon and whole byte pairs always give an odd length.
        if (length % 2 == 0) return kHexBadLength;
        const std::size_t count = (length - 1) / 2;
        std::uint8_t bytes[(kHexMaxLineChars - 1) / 2];
        unsigned sum = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t hi = kHexValue[line[1 + 2 * i]];
            const std::uint8_t lo = kHexValue[line[2 + 2 * i]];
            // A non-hex character gives the same code as a wrong length.
            if (((hi | lo) & 0xF0) != 0) return kHexBadLength;
            bytes[i] = static_cast<std::uint8_t>(hi << 4 | lo);
            sum += bytes[i];
        }
        const std::size_t dataCount = bytes[0];
        // Example: ":00000001FF" has 11 characters, so 5 bytes; count 0 + 5 matches, and the bytes
        // sum to 0x100, which passes the checksum.
        if (count != dataCount + kRecordOverhead) return kHexBadLength;
        if ((sum & 0xFF) != 0) return kHexBadChecksum;
        const std::uint64_t address = static_cast<std::uint64_t>(bytes[1]) << 8 | bytes[2];
        const std::uint8_t* data = bytes + 4;
        switch (bytes[3]) {
        case kTypeData: return out_.write(base_ + address, data, dataCount) ? -1 : kHexWriteFailed;
        // Conversion stops here; text after the end record is never examined.
        case kTypeEnd: return kHexOk;
        case kTypeSegment:
        case kTypeLinear: {
            if (dataCount != 2) return kHexBadLength;
            const std::uint64_t value = static_cast<std::uint64_t>(data[0]) << 8 | data[1];
            // The base is replaced, not accumulated; each data record's 16-bit address is added to
            // it.
            base_ = value << (bytes[3] == kTypeSegment ? kSegmentShift : kLinearShift);
            return -1;
        }
        default: return kHexBadRecordType;
        }
    }

private:
    RunWriter& out_;
    std::uint64_t base_ = 0;
};

// Reads the source in chunks and hands each blank-separated token to the converter.
int convert(int sourceFd, Converter& converter) {
    // Room for one carried token of at most kHexMaxLineChars bytes plus a full chunk.
    std::vector<unsigned char> buffer(kReadChunk + kHexMaxLineChars + 1);
    std::size_t held = 0;  // bytes of an unfinished token kept at the front
    for (;;) {
        ssize_t n;
        do {
            n = ::read(sourceFd, buffer.data() + held, kReadChunk);
        } while (n < 0 && errno == EINTR);
        // A read error ends input just as end of file does.
        const bool eof = n <= 0;
        const std::size_t end = held + (eof ? 0 : static_cast<std::size_t>(n));
        const unsigned char* p = buffer.data();
        std::size_t next = 0;
        std::size_t i = 0;
        for (;;) {
            while (i < end && kIsBlank[p[i]]) ++i;
            if (i == end) break;
            const std::size_t start = i;
            while (i < end && !kIsBlank[p[i]] && i - start <= kHexMaxLineChars) ++i;
            // The scan above stops one past the maximum, so a long token is rejected without being
            // read to its end.
            if (i - start > kHexMaxLineChars) return kHexLineTooLong;
            if (i == end && !eof) {
                // The token may go on in the next chunk.
                std::memmove(buffer.data(), p + start, i - start);
                next = i - start;
                break;
            }
            // At end of file the last token is handled even with no trailing newline.
            const int code = converter.record(p + start, i - start);
            if (code >= 0) return code;
        }
        held = next;
        if (eof) return kHexNoEndRecord;
    }
}

}  // namespace

int HexToBin(const std::string& sourcePath, const std::string& destinationPath,
             std::uint64_t limitBytes) {
    Fd source(::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC));
    if (source.get() < 0) return kHexSourceOpenFailed;
    // Opening the source as destination would empty it before it is read.
    struct stat sourceStat {};
    struct stat destinationStat {};
    // Matching device and inode catch the same file under another name or through a hard link.
    if (::fstat(source.get(), &sourceStat) == 0 &&
        ::stat(destinationPath.c_str(), &destinationStat) == 0 &&
        sourceStat.st_dev == destinationStat.st_dev && sourceStat.st_ino == destinationStat.st_ino)
        return kHexDestCreateFailed;
    Fd destination(::open(destinationPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (destination.get() < 0) return kHexDestCreateFailed;
    RunWriter writer(destination.get(), limitBytes);
    Converter converter(writer);
    int code = convert(source.get(), converter);
    // The last run is still held in memory; a flush failure only replaces success, so an earlier
    // error code stays.
    if (!writer.flush() && code == kHexOk) code = kHexWriteFailed;
    // close() may report a delayed write error.
    if (!destination.close() && code == kHexOk) code = kHexWriteFailed;
    return code;
}

}  // namespace fimbrel
