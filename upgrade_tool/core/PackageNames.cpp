/*
 * Resolves a name from the package to a path under folder. The name is split on either separator,
 * and its parts are walked one at a time. Each part is looked up in the directory built so far,
 * first as written and then ignoring ASCII letter case. After the first part with no match, the
 * remaining parts are appended as written, without any directory scans.
 */
#include "PackageNames.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

namespace fimbrel {
namespace {

namespace fs = std::filesystem;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool equalIgnoringCase(const std::string& a, const std::string& b) {
    // Folds only A to Z. Bytes outside ASCII letters must be equal as they are.
    const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return fold(static_cast<unsigned char>(x)) == fold(static_cast<unsigned char>(y));
           });
}

// The entry of dir called part: the exact name, else the first in byte order that differs
// only in letter case.
std::optional<std::string> findPart(const fs::path& dir, const std::string& part) {
    std::error_code ec;
    // An exact match is taken without listing the directory. An error while listing ends the scan
    // with whatever matched so far.
    if (fs::exists(dir / part, ec)) return part;
    std::optional<std::string> best;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        if (equalIgnoringCase(candidate, part) && (!best || candidate < *best)) best = candidate;
    }
    return best;
}

}  // namespace

std::string FindPackageFile(const std::string& folder, const std::string& name) {
    fs::path path(folder.empty() ? std::string(".") : folder);
    bool found = true;
    std::size_t start = 0;
    // The bound is <= so that the part after the last separator is handled: "Skins\Main.PNG" gives
    // "Skins" and then "Main.PNG". An empty name yields one empty part, so the folder itself is
    // returned.
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !isSeparator(name[end])) ++end;
        const std::string part = name.substr(start, end - start);
        start = end + 1;
        // Leading, doubled or trailing separators produce empty parts. These and "." are skipped,
        // while ".." is looked up like any other part.
        if (part.empty() || part == ".") continue;
        std::optional<std::string> match;
        if (found) match = findPart(path, part);
        found = match.has_value();
        path /= found ? *match : part;
    }
    return path.string();
}

}  // namespace fimbrel
