#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fimbrel {

// Size of the pieces an entry is inflated and written in.
constexpr std::size_t kExtractPieceBytes = 16 * 1024;

// Drops drive prefixes, leading separators and parent-folder steps from an archive entry
// name, repeating the rules until none applies. '\' and '/' are both separators.
std::string SanitiseEntryName(const std::string& name);

// The sanitised name as a relative path with '/' separators, or nullopt when it would still
// leave the base folder (a ".." step survives) or names nothing.
std::optional<std::string> SafeEntryPath(const std::string& name);

// Most bytes a package may unpack to, all entries together.
constexpr std::uint64_t kMaxExtractedBytes = 64ull * 1024 * 1024;

enum class ExtractResult {
    Extracted,  // every entry that could be extracted was
    NotOpened,  // the archive cannot be opened
    TooLarge,   // the entries would unpack to more than the limit; extraction stopped
};

// Extracts every entry of the archive below baseFolder, in central-directory order. An
// entry that fails (cannot be created, bad data, unsafe name) is skipped and leaves any
// earlier file of the same name in place; a later entry of the same name replaces an earlier
// one. Read-only entries become read-only files; modification and access times come from
// the extended-timestamp field, else from the DOS time taken as local time.
// When the sizes the archive declares add up to more than limitBytes nothing is written;
// data beyond the limit (sizes declared falsely) stops extraction at the entry that crosses it,
// which is not kept. Either way the result is TooLarge and the caller discards the folder.
ExtractResult ExtractAll(const std::string& archivePath, const std::string& baseFolder,
                         std::uint64_t limitBytes = kMaxExtractedBytes);

}  // namespace fimbrel
