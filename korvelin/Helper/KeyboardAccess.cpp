/*
 * Works out whether this user can open the keyboard's hidraw nodes, and builds the steps that
 * install the udev rule granting that access. scanKeyboardAccess lists the hidraw class folder in
 * sysfs and reads each node parent's HID_ID through ueventValue and parseHidId. It maps each
 * matching node to a path in the dev folder with nodeName, probes it with the given check, and
 * then looks for the rule file. ruleInstallArguments builds a privileged shell call that does the
 * installation. ruleInstallCommands writes the same steps as text to paste, quoting the target
 * with shellQuoted. A missing file gives an empty value, not an error.
 */
#include "Helper/KeyboardAccess.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// HID_ID fields are read as bare hex digits; parseHex requires the whole text to be consumed, so a
// "0x" prefix makes it fail.
constexpr int kHexBase = 16;
// The '=' is part of each key, so a longer key that merely begins with the same letters does not
// match.
constexpr std::string_view kHidIdKey = "HID_ID=";
constexpr std::string_view kDevNameKey = "DEVNAME=";

// The value of `key` ("NAME=") in a uevent file; empty when the file or the key is missing.
std::string ueventValue(const fs::path& file, std::string_view key) {
    // A file that cannot be opened leaves the stream failed, so getline stops at once and the
    // result is empty; only the first line carrying the key counts.
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with(key)) return line.substr(key.size());
    }
    return {};
}

// Empty text, a trailing non-hex character and overflow all give false; on a partial parse
// from_chars may already have written `value`.
bool parseHex(std::string_view text, long& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, kHexBase);
    return error == std::errc() && end == text.data() + text.size();
}

// The node's name under the dev folder: DEVNAME when it is a plain name, else the sysfs name.
std::string nodeName(const fs::path& entry) {
    const std::string name = ueventValue(entry / "uevent", kDevNameKey);
    // Only a single plain component is joined to the dev folder. For example, DEVNAME=hidraw3
    // gives hidraw3, while a name holding a slash, or an empty or missing DEVNAME, falls back to
    // the sysfs entry's own name.
    const bool plain = !name.empty() && name.find('/') == std::string::npos && name != "." &&
                       name != "..";
    return plain ? name : entry.filename().string();
}

bool isFile(const fs::path& path) {
    // The error_code overload turns a failed stat into false instead of an exception.
    std::error_code error;
    return fs::is_regular_file(path, error);
}

}  // namespace

int systemNodeAccess(const fs::path& node) {
    // access(2) checks against the real user and group IDs; errno is read straight after the
    // failing call, before anything else can change it.
    return ::access(node.c_str(), R_OK | W_OK) == 0 ? 0 : errno;
}

// Worked example: "0003:000005AC:00000256" has its colons at 4 and 13, giving vendor "000005AC" =
// 0x5AC and product "00000256" = 0x256. The bus field is never checked. The product runs to the
// end of the text, so a third colon makes it fail to parse.
bool parseHidId(std::string_view hidId, long& vendor, long& product) {
    const auto first = hidId.find(':');
    if (first == std::string_view::npos) return false;
    const auto second = hidId.find(':', first + 1);
    if (second == std::string_view::npos) return false;
    // The fields are parsed into locals, so the caller's vendor and product change only when both
    // fields succeed.
    long v = 0, p = 0;
    if (!parseHex(hidId.substr(first + 1, second - first - 1), v) ||
        !parseHex(hidId.substr(second + 1), p))
        return false;
    vendor = v;
    product = p;
    return true;
}

KeyboardAccessReport scanKeyboardAccess(int vendor, int product, const KeyboardAccessRoots& roots,
                                        const NodeAccessCheck& check) {
    // The state stays absent unless a matching node is found below.
    KeyboardAccessReport report;
    std::vector<fs::path> entries;
    std::error_code error;
    // An iteration error stops the loop but keeps the entries already collected; a missing hidraw
    // folder simply yields none.
    for (fs::directory_iterator it(roots.sysfs / "class" / "hidraw", error), end; !error && it != end;
         it.increment(error)) {
        entries.push_back(it->path());
    }
    // Sorting gives deniedNodes its name order; paths compare as text, so hidraw10 sorts before
    // hidraw2.
    std::sort(entries.begin(), entries.end());

    bool anyAccessible = false;
    for (const fs::path& entry : entries) {
        long v = 0, p = 0;
        // Entries whose parent uevent is unreadable, or whose HID_ID is malformed, are skipped
        // just like other devices' nodes.
        if (!parseHidId(ueventValue(entry / "device" / "uevent", kHidIdKey), v, p) || v != vendor ||
            p != product)
            continue;
        const fs::path node = roots.dev / nodeName(entry);
        // A zero result counts as accessible and EACCES or EPERM counts as denied. Any other
        // errno, such as ENOENT for a node missing from the dev folder, counts as neither.
        const int refusal = check ? check(node) : systemNodeAccess(node);
        if (refusal == 0) anyAccessible = true;
        else if (refusal == EACCES || refusal == EPERM) report.deniedNodes.push_back(node);
    }
    // The first folder in ruleDirs order that holds the file wins; with the default roots the
    // admin folder is tried first.
    for (const fs::path& dir : roots.ruleDirs) {
        if (isFile(dir / kUdevRuleFileName)) {
            report.installedRule = dir / kUdevRuleFileName;
            break;
        }
    }
    // A denial outranks access, so one accessible node plus one denied node still gives needsRule
    // or needsRelogin. With no match, or only nodes refused for other reasons, the state stays
    // absent.
    if (!report.deniedNodes.empty()) {
        report.state = report.installedRule ? KeyboardAccessState::needsRelogin
                                            : KeyboardAccessState::needsRule;
    } else if (anyAccessible) {
        report.state = KeyboardAccessState::accessible;
    }
    return report;
}

std::vector<std::string> ruleInstallArguments(const fs::path& target) {
    // "$0" is the name the script runs under; "$1" is the rule's text, "$2" the target.
    static const std::string script =
        "printf '%s' \"$1\" | install -m 644 /dev/stdin \"$2\" && udevadm control --reload && "
        "udevadm trigger --subsystem-match=hidraw";
    // The script runs with "sh" as $0, the rule text as $1 and the target as $2. Each && runs a
    // step only when the one before it succeeded, and printf '%s' writes the text without adding a
    // newline.
    return {std::string(kShellProgram),  "-c",           script, "sh",
            std::string(udevRuleText()), target.string()};
}

std::string ruleInstallCommands(const fs::path& target) {
    std::string text(udevRuleText());
    if (!text.empty() && text.back() != '\n') text += '\n';  // a here-document ends its last line
    const std::string delimiter(kRuleTextDelimiter);
    // The quoted delimiter keeps the shell from expanding anything inside the rule text. The
    // default target holds only characters from the allowed set, so shellQuoted leaves it bare.
    return "sudo install -m 644 /dev/stdin " + shellQuoted(target.string()) + " <<'" + delimiter +
           "'\n" + text + delimiter +
           "\nsudo udevadm control --reload && sudo udevadm trigger --subsystem-match=hidraw";
}

std::string shellQuoted(std::string_view text) {
    // An empty text never passes this test, so it becomes ''.
    const bool safe = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("/._-+:,@%=").find(c) != std::string_view::npos;
    });
    if (safe) return std::string(text);
    std::string quoted = "'";
    for (char c : text) {
        // Each quote closes the quoted part, adds an escaped quote and reopens it: it's becomes
        // 'it'\''s'.
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}
