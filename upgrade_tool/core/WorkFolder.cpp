/*
 * Builds the tool's working folder path from the documents folder and deletes folder trees
 * depth-first, emptying each folder before deleting it.
 */
#include "WorkFolder.h"

#include "DocumentsFolder.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace fimbrel {
namespace fs = std::filesystem;

std::string WorkFolder() {
    const std::string documents = DocumentsFolder();
    return documents.empty() ? std::string() : documents + "/TessaroTemp/";
}

namespace {

void removeEntry(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec) return;
    if (fs::is_directory(status)) {
        // Owner rights first, so that the entries of a read-only folder can be listed and deleted.
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        // Entries are gathered before any is removed, so the deletions do not disturb the open
        // directory iterator.
        std::vector<fs::path> entries;
        for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
            entries.push_back(it->path());
        for (const fs::path& entry : entries) removeEntry(entry);
    }
    fs::remove(path, ec);
}

}  // namespace

void RemoveFolderTree(const std::string& folder) {
    fs::path path(folder);
    // A trailing separator, as WorkFolder returns, leaves an empty filename; the parent then names
    // the folder itself, e.g. ".../TessaroTemp/" becomes ".../TessaroTemp".
    if (!folder.empty() && path.filename().empty()) path = path.parent_path();
    removeEntry(path);
}

}  // namespace fimbrel
