#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace fimbrel {

struct ArchiveEntry {
    std::string name;  // stored as given
    std::vector<std::uint8_t> data;
    bool directory = false;
    bool readOnly = false;
    std::optional<std::time_t> mtime;  // written as an extended-timestamp field when set
    std::tm dosTime{};                 // local time, used for the DOS date and time fields
    bool stored = false;               // no compression
};

// Writes a ZIP archive of the entries in their order (minizip). False on any failure.
bool WriteArchive(const std::string& path, const std::vector<ArchiveEntry>& entries);

// Entries for every regular file below folder (names relative, '/'-separated, sorted),
// with their modification times and read-only flags. nullopt when the folder cannot be read.
std::optional<std::vector<ArchiveEntry>> FolderEntries(const std::string& folder);

}  // namespace fimbrel
