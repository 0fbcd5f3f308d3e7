/*
 * Finds the directory of the configuration database from environment variables, and renames an
 * unusable database file together with SQLite's side files to a dated name beside it.
 * storeDirectory() builds its path through absoluteEnv(); moveStoreAside() uses localStamp() to
 * form names and pathExists() to choose one free for the file and every side ending, then renames
 * the main file and each side file, recording each move so a failure can undo them in reverse.
 */
#include "SQLite/StoreLocation.h"

#include <array>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr std::string_view kAppIdentifier = "com.tessaro.korvelin";
constexpr std::string_view kDbFolder = "/db/";
constexpr std::string_view kHomeDataSuffix = "/.local/share";

// SQLite's companions of a database file, named by appending these to its path.
constexpr std::array<std::string_view, 3> kSideFileEndings{"-journal", "-wal", "-shm"};
// Further names tried when the first moved-aside name is taken ("-2" ... "-99").
constexpr int kMaxAsideNumber = 99;

bool pathExists(const std::filesystem::path& path) {
    std::error_code ec;
    // symlink_status: a dangling link still occupies the name.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// "YYYYMMDD-HHMMSS" in local time.
std::string localStamp(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm parts{};
    // On failure a fixed stamp keeps the name in the same format.
    if (localtime_r(&seconds, &parts) == nullptr) {
        return "00000000-000000";
    }
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return std::string(text, length);
}

std::string absoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    // A relative or empty value counts as unset.
    if (value == nullptr || value[0] != '/') {
        return {};
    }
    return value;
}

}  // namespace

std::string storeDirectory() {
    std::string base = absoluteEnv("XDG_DATA_HOME");
    if (base.empty()) {
        const std::string home = absoluteEnv("HOME");
        if (home.empty()) {
            return {};
        }
        base = home + std::string(kHomeDataSuffix);
    }
    // "/home/u/" becomes "/home/u"; a lone "/" (or "///", trimmed to "/") is cleared, so the
    // result is "/com.tessaro.korvelin/db/" rather than "//com.tessaro.korvelin/db/".
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    if (base == "/") {
        base.clear();
    }
    return base + "/" + std::string(kAppIdentifier) + std::string(kDbFolder);
}

std::string moveStoreAside(const std::string& path, std::chrono::system_clock::time_point when) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path source(path);
    // symlink_status is used, so a symbolic link at `path` is not a regular file and is left in
    // place.
    if (path.empty() || !fs::is_regular_file(fs::symlink_status(source, ec))) {
        return {};
    }
    const std::string stem = source.stem().string();
    const std::string extension = source.extension().string();
    const std::string stamp = localStamp(when);

    // The first name under which neither the file nor any of its side files exists.
    fs::path target;
    for (int number = 1; number <= kMaxAsideNumber && target.empty(); ++number) {
        // "config.db" tries "config.<stamp>.db" first, then "config.<stamp>-2.db" up to "-99"; the
        // loop stops at the first free name because target is no longer empty.
        const std::string suffix = number == 1 ? std::string() : "-" + std::to_string(number);
        const fs::path candidate = source.parent_path() / (stem + "." + stamp + suffix + extension);
        // Side endings are checked as well, so moving a side file cannot land on an existing one.
        bool free = !pathExists(candidate);
        for (std::string_view ending : kSideFileEndings) {
            free = free && !pathExists(candidate.string() + std::string(ending));
        }
        if (free) {
            target = candidate;
        }
    }
    if (target.empty()) {
        return {};
    }

    // The main file first; then each present side file, undoing every move on a failure.
    std::vector<std::pair<fs::path, fs::path>> moved;
    const auto undo = [&moved] {
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
            std::error_code ignored;
            fs::rename(it->second, it->first, ignored);
        }
    };
    // If the main file cannot be moved nothing has changed, so there is nothing to undo.
    fs::rename(source, target, ec);
    if (ec) {
        return {};
    }
    moved.emplace_back(source, target);
    for (std::string_view ending : kSideFileEndings) {
        // Side files are found by the original path plus the ending, e.g. "config.db-wal".
        const fs::path side = path + std::string(ending);
        if (!pathExists(side)) {
            continue;
        }
        const fs::path sideTarget = target.string() + std::string(ending);
        fs::rename(side, sideTarget, ec);
        if (ec) {
            // Moves every renamed file back, the main file last, ignoring any error on the way.
            undo();
            return {};
        }
        moved.emplace_back(side, sideTarget);
    }
    return target.string();
}
