/*
 * Resolves the user's documents folder the XDG way: the environment variable, then the
 * XDG_DOCUMENTS_DIR line of user-dirs.dirs in the config folder, then HOME plus /Documents. Each
 * candidate must be absolute and loses its trailing slashes; relative HOME or XDG_CONFIG_HOME
 * values are treated as unset.
 */
#include "DocumentsFolder.h"

#include <cstdlib>
#include <fstream>
#include <string_view>

namespace fimbrel {
namespace {

std::string envOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Keeps a lone slash whole: "/" stays "/", while "/a//" becomes "/a".
std::string stripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Value of XDG_DOCUMENTS_DIR in a user-dirs.dirs file ("$HOME/..." or an absolute path).
std::string fromUserDirsFile(const std::string& file, const std::string& home) {
    std::ifstream in(file);
    std::string line;
    constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
    while (std::getline(in, line)) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, kKey.size(), kKey) != 0) continue;
        std::string value = line.substr(start + kKey.size());
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
        // Trailing carriage returns of CRLF files and trailing spaces are already gone, so a
        // quoted value followed by them still loses its quotes.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        constexpr std::string_view kHome = "$HOME";
        if (value.compare(0, kHome.size(), kHome) == 0) {
            if (home.empty()) return {};
            // Example: home "/home/u" and value "$HOME/Docs" give "/home/u/Docs".
            value = home + value.substr(kHome.size());
        }
        // The first matching line decides: an empty or relative value ends the search with empty,
        // so the caller falls back to HOME/Documents.
        if (value.empty() || value.front() != '/') return {};
        return stripTrailingSlashes(value);
    }
    return {};
}

bool isAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

}  // namespace

std::string DocumentsFolder() {
    if (std::string direct = envOrEmpty("XDG_DOCUMENTS_DIR"); isAbsolute(direct))
        return stripTrailingSlashes(direct);
    std::string home = stripTrailingSlashes(envOrEmpty("HOME"));
    if (!isAbsolute(home)) home.clear();
    std::string config = envOrEmpty("XDG_CONFIG_HOME");
    if (!isAbsolute(config)) config = home.empty() ? std::string() : home + "/.config";
    if (!config.empty()) {
        if (std::string fromFile = fromUserDirsFile(config + "/user-dirs.dirs", home); !fromFile.empty())
            return fromFile;
    }
    return home.empty() ? std::string() : home + "/Documents";
}

}  // namespace fimbrel
