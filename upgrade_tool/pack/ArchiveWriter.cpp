/*
 * Builds ZIP archives with minizip: FolderEntries reads a folder's regular files into entries, and
 * WriteArchive stores them with the attributes and timestamp block that ZipExtract reads back.
 */
#include "ArchiveWriter.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <system_error>
#include <zlib.h>

namespace fimbrel {
namespace {

namespace fs = std::filesystem;

constexpr unsigned long kDosReadOnly = 0x01;
constexpr unsigned long kDosDirectory = 0x10;
constexpr unsigned long kUnixModeShift = 16;
constexpr std::uint16_t kExtendedTimestampId = 0x5455;
constexpr std::uint8_t kTimestampHasMtime = 0x01;

// Extended-timestamp block: the id 0x5455 little-endian (0x55, 0x54), a data size of 5, a flags
// byte saying only the modification time follows, then that time as 32-bit little-endian.
std::vector<std::uint8_t> timestampField(std::time_t mtime) {
    const auto t = static_cast<std::uint32_t>(mtime);
    return {static_cast<std::uint8_t>(kExtendedTimestampId & 0xFF),
            static_cast<std::uint8_t>(kExtendedTimestampId >> 8),
            5,
            0,
            kTimestampHasMtime,
            static_cast<std::uint8_t>(t),
            static_cast<std::uint8_t>(t >> 8),
            static_cast<std::uint8_t>(t >> 16),
            static_cast<std::uint8_t>(t >> 24)};
}

}  // namespace

bool WriteArchive(const std::string& path, const std::vector<ArchiveEntry>& entries) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (const ArchiveEntry& entry : entries) {
        zip_fileinfo info{};
        info.tmz_date.tm_sec = static_cast<uInt>(entry.dosTime.tm_sec);
        info.tmz_date.tm_min = static_cast<uInt>(entry.dosTime.tm_min);
        info.tmz_date.tm_hour = static_cast<uInt>(entry.dosTime.tm_hour);
        // The day is raised to at least 1 and the year to at least 1980; a zeroed dosTime is
        // written as 1 January 1980.
        info.tmz_date.tm_mday = static_cast<uInt>(std::max(1, entry.dosTime.tm_mday));
        info.tmz_date.tm_mon = static_cast<uInt>(entry.dosTime.tm_mon);
        info.tmz_date.tm_year = static_cast<uInt>(std::max(1980, entry.dosTime.tm_year + 1900));
        const mode_t mode = entry.directory ? (S_IFDIR | 0755)
                                            : (S_IFREG | (entry.readOnly ? 0444 : 0644));
        // The Unix mode goes in the high 16 bits and the DOS folder and read-only bits in the low
        // byte, where ZipExtract looks for them.
        info.external_fa = (static_cast<uLong>(mode) << kUnixModeShift) |
                           (entry.directory ? kDosDirectory : 0) | (entry.readOnly ? kDosReadOnly : 0);
        const std::vector<std::uint8_t> extra = entry.mtime ? timestampField(*entry.mtime)
                                                            : std::vector<std::uint8_t>{};
        const void* extraData = extra.empty() ? nullptr : extra.data();
        const auto extraSize = static_cast<uInt>(extra.size());
        // Method 0 writes the bytes unchanged.
        const int method = entry.stored || entry.directory ? 0 : Z_DEFLATED;
        ok = zipOpenNewFileInZip64(zip, entry.name.c_str(), &info, extraData, extraSize, extraData,
                                   extraSize, nullptr, method, Z_DEFAULT_COMPRESSION, 0) == ZIP_OK;
        if (ok && !entry.data.empty())
            ok = zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())) ==
                 ZIP_OK;
        // The entry is closed even after a failed open or write, and the first failure is kept.
        ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
        if (!ok) break;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

std::optional<std::vector<ArchiveEntry>> FolderEntries(const std::string& folder) {
    std::error_code ec;
    const fs::path base(folder);
    if (!fs::is_directory(base, ec)) return std::nullopt;
    std::vector<ArchiveEntry> entries;
    for (fs::recursive_directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        // Only regular files become entries, so empty folders are not packed; is_regular_file
        // follows links, so a linked file is packed with its target's content.
        if (!it->is_regular_file(ec)) continue;
        ArchiveEntry entry;
        entry.name = fs::relative(it->path(), base, ec).generic_string();
        std::ifstream in(it->path(), std::ios::binary);
        // One unreadable file fails the whole listing rather than leaving a gap in the package.
        if (!in) return std::nullopt;
        entry.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        struct stat st {};
        if (::stat(it->path().c_str(), &st) == 0) {
            entry.mtime = st.st_mtime;
            localtime_r(&st.st_mtime, &entry.dosTime);
            entry.readOnly = (st.st_mode & S_IWUSR) == 0;
        }
        entries.push_back(std::move(entry));
    }
    // Any error code left by the listing, the type check or the relative name ends the loop above
    // and makes the result nullopt.
    if (ec) return std::nullopt;
    // Sorting by name makes the archive order independent of the order the file system lists
    // entries in.
    std::sort(entries.begin(), entries.end(),
              [](const ArchiveEntry& a, const ArchiveEntry& b) { return a.name < b.name; });
    return entries;
}

}  // namespace fimbrel
