/*
 * Unpacks a ZIP archive with minizip below a base folder, guarding names and total size.
 * ExtractAll first sums the declared sizes through declaredSize, then walks the entries again:
 * currentEntry reads name, kind, read-only flag and times, SafeEntryPath makes the name relative,
 * and extractFile writes the data through a temporary file. One byte budget is passed by reference
 * through every extractFile call, so data beyond the declared sizes is still caught.
 */
#include "ZipExtract.h"
#include "FileDescriptor.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fimbrel {
namespace {

namespace fs = std::filesystem;

constexpr unsigned long kDosReadOnly = 0x01;
constexpr unsigned long kDosDirectory = 0x10;
// The high byte of the version-made-by field names the host system; 3 marks a Unix host, whose
// file mode sits in the high 16 bits of the external attributes.
constexpr unsigned kHostUnix = 3;
constexpr unsigned long kUnixModeShift = 16;
constexpr std::uint16_t kExtendedTimestampId = 0x5455;  // "UT"
constexpr std::uint8_t kTimestampHasMtime = 0x01;
constexpr std::uint8_t kTimestampHasAtime = 0x02;
constexpr mode_t kFileMode = 0644;
constexpr mode_t kReadOnlyMode = 0444;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

struct ZipCloser {
    void operator()(void* zip) const { unzClose(zip); }
};
using Zip = std::unique_ptr<void, ZipCloser>;

struct EntryInfo {
    std::string name;
    bool directory = false;
    bool readOnly = false;
    timespec times[2]{};  // access, modification
};

std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Walks the extra field as blocks of a 2-byte id, a 2-byte size and that many data bytes, stopping
// at a block that would run past the end. In the timestamp block a flags byte comes first, then
// the 32-bit modification time (bit 0), then the access time (bit 1), which is taken only when the
// block has at least 9 bytes.
std::optional<std::time_t> extendedMtime(const std::vector<unsigned char>& extra,
                                         std::optional<std::time_t>& atime) {
    std::size_t at = 0;
    while (at + 4 <= extra.size()) {
        const std::uint16_t id = le16(&extra[at]);
        const std::size_t size = le16(&extra[at + 2]);
        const std::size_t data = at + 4;
        if (data + size > extra.size()) break;
        if (id == kExtendedTimestampId && size >= 5) {
            const std::uint8_t flags = extra[data];
            auto word = [&](std::size_t off) {
                return static_cast<std::time_t>(
                    static_cast<std::uint32_t>(extra[off] | extra[off + 1] << 8 | extra[off + 2] << 16 |
                                               static_cast<std::uint32_t>(extra[off + 3]) << 24));
            };
            if (!(flags & kTimestampHasMtime)) return std::nullopt;
            if ((flags & kTimestampHasAtime) && size >= 9) atime = word(data + 5);
            return word(data + 1);
        }
        at = data + size;
    }
    return std::nullopt;
}

// Asks minizip twice, first for the sizes alone, then with buffers of those sizes; only
// size_filename bytes are taken as the name. An entry is a folder when the DOS folder bit is set,
// its name ends in a separator, or a Unix host marks its mode as a directory.
std::optional<EntryInfo> currentEntry(unzFile zip) {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return std::nullopt;
    std::vector<char> name(info.size_filename + 1, '\0');
    std::vector<unsigned char> extra(info.size_file_extra);
    if (unzGetCurrentFileInfo64(zip, &info, name.data(), static_cast<uLong>(name.size()),
                                extra.empty() ? nullptr : extra.data(), static_cast<uLong>(extra.size()),
                                nullptr, 0) != UNZ_OK)
        return std::nullopt;
    EntryInfo entry;
    entry.name.assign(name.data(), info.size_filename);
    const unsigned long dos = info.external_fa & 0xFF;
    const bool unixHost = (info.version >> 8) == kHostUnix;
    const auto unixMode = static_cast<mode_t>(info.external_fa >> kUnixModeShift);
    entry.directory = (dos & kDosDirectory) || (!entry.name.empty() && isSeparator(entry.name.back())) ||
                      (unixHost && S_ISDIR(unixMode));
    entry.readOnly = (dos & kDosReadOnly) != 0;

    std::optional<std::time_t> atime;
    std::optional<std::time_t> mtime = extendedMtime(extra, atime);
    // Without an extended timestamp the DOS date and time are read as local time; tm_isdst = -1
    // lets mktime decide whether summer time applies.
    if (!mtime) {
        std::tm tm{};
        tm.tm_sec = static_cast<int>(info.tmu_date.tm_sec);
        tm.tm_min = static_cast<int>(info.tmu_date.tm_min);
        tm.tm_hour = static_cast<int>(info.tmu_date.tm_hour);
        tm.tm_mday = static_cast<int>(info.tmu_date.tm_mday);
        tm.tm_mon = static_cast<int>(info.tmu_date.tm_mon);
        tm.tm_year = static_cast<int>(info.tmu_date.tm_year) - 1900;
        tm.tm_isdst = -1;
        mtime = std::mktime(&tm);
    }
    entry.times[0].tv_sec = atime.value_or(*mtime);
    entry.times[1].tv_sec = *mtime;
    return entry;
}

// Writes the current entry's data to a temporary file beside the target and renames it
// over the target only when everything (data, CRC) was good. budget: bytes the package may
// still unpack to, lowered by what is written; false when the entry would exceed it.
bool extractFile(unzFile zip, const EntryInfo& entry, const fs::path& target, std::uint64_t& budget) {
    // The temporary file sits in the target's own folder, so the rename stays on one file system
    // and replaces the target in one step; a failed entry leaves an earlier file untouched.
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    std::string temp = (target.parent_path() / ".extract-XXXXXX").string();
    Fd out(::mkstemp(temp.data()));
    // When no temporary file can be made the entry is skipped, and true lets extraction go on.
    if (out.get() < 0) return true;
    bool ok = unzOpenCurrentFile(zip) == UNZ_OK;
    bool withinBudget = true;
    if (ok) {
        std::array<char, kExtractPieceBytes> piece;
        for (;;) {
            const int n = unzReadCurrentFile(zip, piece.data(), static_cast<unsigned>(piece.size()));
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0) break;
            // The budget is checked before each write: with 10,000 bytes left, a full 16 KiB piece
            // stops the entry and marks it as over budget.
            if (static_cast<std::uint64_t>(n) > budget) {
                ok = withinBudget = false;
                break;
            }
            budget -= static_cast<std::uint64_t>(n);
            std::size_t done = 0;
            while (ok && done < static_cast<std::size_t>(n)) {
                const ssize_t w =
                    ::write(out.get(), piece.data() + done, static_cast<std::size_t>(n) - done);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) ok = false;
                else done += static_cast<std::size_t>(w);
            }
            if (!ok) break;
        }
        // Reports a CRC mismatch once all data has been read.
        if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
    }
    // Mode and times are set on the open file after the last write, so no later write moves the
    // modification time.
    ok = ok && ::fchmod(out.get(), entry.readOnly ? kReadOnlyMode : kFileMode) == 0;
    ok = ok && ::futimens(out.get(), entry.times) == 0;
    // close runs first so it is never short-circuited away, and a failing close also fails the
    // entry.
    ok = out.close() && ok;
    if (ok && ::rename(temp.c_str(), target.c_str()) == 0) return true;
    ::unlink(temp.c_str());
    // Only an exceeded budget reports false, which ExtractAll turns into TooLarge; other failures
    // just drop this entry.
    return withinBudget;
}

// Sum of the uncompressed sizes the central directory declares, stopping once above limit.
std::uint64_t declaredSize(unzFile zip, ZPOS64_T entries, std::uint64_t limit) {
    // Each entry adds at most limit + 1 and the loop ends once the total passes limit, so the sum
    // cannot overflow even for a declared size near 2^64.
    std::uint64_t total = 0;
    for (ZPOS64_T i = 0; i < entries && total <= limit; ++i) {
        if (i == 0 ? unzGoToFirstFile(zip) != UNZ_OK : unzGoToNextFile(zip) != UNZ_OK) break;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) continue;
        total += std::min<std::uint64_t>(info.uncompressed_size, limit + 1);
    }
    return total;
}

}  // namespace

// Each pass drops one drive prefix, one leading separator, everything through the first parent
// step, and a leading "../". Example: "C:\a/b/../c" loses "C:", then "\", then "a/b/../" in one
// pass, leaving "c".
std::string SanitiseEntryName(const std::string& input) {
    std::string name = input;
    static constexpr std::array<const char*, 4> kParentSteps{"\\..\\", "\\../", "/../", "/..\\"};
    for (bool changed = true; changed;) {
        changed = false;
        if (name.size() >= 2 && name[1] == ':') {
            name.erase(0, 2);
            changed = true;
        }
        if (!name.empty() && isSeparator(name[0])) {
            name.erase(0, 1);
            changed = true;
        }
        for (const char* step : kParentSteps) {
            const auto at = name.find(step);
            if (at != std::string::npos) {
                name.erase(0, at + 4);
                changed = true;
                break;
            }
        }
        if (name.size() >= 3 && name[0] == '.' && name[1] == '.' && isSeparator(name[2])) {
            name.erase(0, 3);
            changed = true;
        }
    }
    return name;
}

std::optional<std::string> SafeEntryPath(const std::string& name) {
    const std::string sanitised = SanitiseEntryName(name);
    std::string path;
    std::size_t start = 0;
    // The bound includes the end, so a part after a trailing separator is seen as empty. Empty and
    // "." parts are dropped: "./a//b/" becomes "a/b", while "a/.." keeps its ".." part and yields
    // nullopt.
    while (start <= sanitised.size()) {
        std::size_t end = start;
        while (end < sanitised.size() && !isSeparator(sanitised[end])) ++end;
        const std::string part = sanitised.substr(start, end - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") {
            if (!path.empty()) path += '/';
            path += part;
        }
        start = end + 1;
    }
    if (path.empty()) return std::nullopt;
    return path;
}

ExtractResult ExtractAll(const std::string& archivePath, const std::string& baseFolder,
                         std::uint64_t limitBytes) {
    Zip zip(unzOpen64(archivePath.c_str()));
    if (!zip) return ExtractResult::NotOpened;
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip.get(), &global) != UNZ_OK) return ExtractResult::Extracted;
    // The declared sizes are checked before anything is written, so an archive that admits its
    // size leaves the folder empty.
    if (declaredSize(zip.get(), global.number_entry, limitBytes) > limitBytes)
        return ExtractResult::TooLarge;
    std::uint64_t budget = limitBytes;
    const fs::path base(baseFolder);
    for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
        // declaredSize has moved the cursor, so the walk starts again from the first entry.
        if (i == 0 ? unzGoToFirstFile(zip.get()) != UNZ_OK : unzGoToNextFile(zip.get()) != UNZ_OK) break;
        const std::optional<EntryInfo> entry = currentEntry(zip.get());
        if (!entry) continue;
        const std::optional<std::string> relative = SafeEntryPath(entry->name);
        if (!relative) continue;
        const fs::path target = base / *relative;
        std::error_code ec;
        if (entry->directory) fs::create_directories(target, ec);
        else if (!extractFile(zip.get(), *entry, target, budget)) return ExtractResult::TooLarge;
    }
    return ExtractResult::Extracted;
}

}  // namespace fimbrel
