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
// Where the rule is installed.
inline constexpr std::string_view kUdevRuleTarget = "/etc/udev/rules.d/70-korvelin-keyboard.rules";
// The program that runs the rule installation with administrator rights.
inline constexpr std::string_view kPrivilegeProgram = "pkexec";
// The shell that runs the installation script under kPrivilegeProgram.
inline constexpr std::string_view kShellProgram = "/bin/sh";
// Ends the here-document of ruleInstallCommands; no line of the rule's text is this word.
inline constexpr std::string_view kRuleTextDelimiter = "KORVELIN_RULE";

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

// The rule's text, built into the program from packaging/70-korvelin-keyboard.rules: what is
// installed, byte for byte. No rule file is ever looked for or read at run time.
std::string_view udevRuleText();

// Arguments for kPrivilegeProgram that write udevRuleText() to `target` (mode 644), reload
// udev's rules and re-apply them to the hidraw nodes. A fixed script run by kShellProgram takes
// the text and the path as positional parameters, so no part of them is read as shell code;
// with the default target the arguments are the same for every user and every program folder.
std::vector<std::string> ruleInstallArguments(
    const std::filesystem::path& target = std::filesystem::path(kUdevRuleTarget));

// The same installation as commands a user pastes into a terminal, one per line: the rule's
// text travels in a quoted here-document, so it arrives unchanged.
std::string ruleInstallCommands(
    const std::filesystem::path& target = std::filesystem::path(kUdevRuleTarget));

// `text` as one shell word: unchanged when it holds only safe characters, else single-quoted.
std::string shellQuoted(std::string_view text);
