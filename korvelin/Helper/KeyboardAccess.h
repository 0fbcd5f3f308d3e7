#pragma once

// Whether the keyboard is plugged in and whether this user may open it, read from sysfs and
// the device nodes, and the udev rule that grants access. Plain std only.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// File name of the udev rule that lets the user at the seat open the keyboard's hidraw nodes.
inline constexpr std::string_view kUdevRuleFileName = "70-korvelin-keyboard.rules";
// Where an administrator's own udev rules live; the rule is installed there.
inline constexpr std::string_view kUdevAdminRuleDir = "/etc/udev/rules.d";
// The program that runs the rule installation with administrator rights.
inline constexpr std::string_view kPrivilegeProgram = "pkexec";

enum class KeyboardAccessState {
    absent,        // no hidraw node of the keyboard
    accessible,    // every node of the keyboard opens for reading and writing
    needsRelogin,  // a node is refused although the rule is installed: the session lacks the grant
    needsRule,     // a node is refused and no rule is installed
};

// Where the scan looks; tests point these at a fake tree.
struct KeyboardAccessRoots {
    std::filesystem::path sysfs = "/sys";
    std::filesystem::path dev = "/dev";
    // Folders udev reads rules from.
    std::vector<std::filesystem::path> ruleDirs = {std::string(kUdevAdminRuleDir),
                                                   "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};
};

// 0 when the node at the path opens for reading and writing, else the errno that refuses it.
using NodeAccessCheck = std::function<int(const std::filesystem::path& node)>;

// access(2) for reading and writing; as root it grants whatever the mode says.
int systemNodeAccess(const std::filesystem::path& node);

struct KeyboardAccessReport {
    KeyboardAccessState state = KeyboardAccessState::absent;
    std::vector<std::filesystem::path> deniedNodes;      // in name order
    std::optional<std::filesystem::path> installedRule;  // the first rule file found
};

// Finds the keyboard's hidraw nodes under `roots.sysfs`/class/hidraw (by the HID_ID of each
// node's HID parent, matched against `vendor`/`product`), checks each node under `roots.dev`
// with `check` (the system's when empty), and looks for the rule in `roots.ruleDirs`. A node
// missing from the dev folder or refused for another reason than permission counts as not
// present. Unreadable entries are skipped; nothing throws.
KeyboardAccessReport scanKeyboardAccess(int vendor, int product, const KeyboardAccessRoots& roots = {},
                                        const NodeAccessCheck& check = systemNodeAccess);

// "0003:000005AC:00000256" (bus:vendor:product, hex) -> vendor and product; false when the text
// is not of that form.
bool parseHidId(std::string_view hidId, long& vendor, long& product);

// The rule file to install: the one installed beside the program (`executableDir`/../lib/udev/
// rules.d), else the source tree's packaging/ folder in `executableDir` or one of its parents
// (a build folder inside the source tree). Nothing when neither exists.
std::optional<std::filesystem::path> findRuleSource(const std::filesystem::path& executableDir);

// Arguments for kPrivilegeProgram that copy `source` to `target` (mode 644), reload udev's
// rules and re-apply them to the hidraw nodes. The paths travel as positional parameters of a
// fixed script, so no part of them is ever read as shell code.
std::vector<std::string> ruleInstallArguments(const std::filesystem::path& source,
                                              const std::filesystem::path& target);

// The two shell commands a user runs to do the same by hand, one per line, with `source`
// quoted for the shell where needed.
std::string ruleInstallCommands(const std::filesystem::path& source);

// `text` as one shell word: unchanged when it holds only safe characters, else single-quoted.
std::string shellQuoted(std::string_view text);
