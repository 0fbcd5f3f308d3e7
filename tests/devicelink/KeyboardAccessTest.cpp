// The keyboard access check on fake sysfs, dev and rules trees, and the rule installation's
// command line. The check of a node goes through an injected seam: these tests run as root in
// CI, where access(2) grants a node whatever its mode, so only one test touches real modes and
// it is skipped under root.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Helper/HIDDevice.h"
#include "Helper/KeyboardAccess.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* kKeyboardHidId = "0003:000005AC:00000256";

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A scratch tree with sys/, dev/ and two rule folders.
class FakeTree {
public:
    FakeTree() {
        char pattern[] = "/tmp/korvelin-access-XXXXXX";
        root_ = ::mkdtemp(pattern);
        roots.sysfs = root_ / "sys";
        roots.dev = root_ / "dev";
        roots.ruleDirs = {root_ / "etc-rules", root_ / "lib-rules"};
        fs::create_directories(roots.sysfs / "class" / "hidraw");
    }
    ~FakeTree() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    FakeTree(const FakeTree&) = delete;
    FakeTree& operator=(const FakeTree&) = delete;

    // A hidraw node with its HID parent's identity; `devname` empty leaves DEVNAME out.
    void addNode(const std::string& name, const std::string& hidId, bool inDev = true,
                 const std::string& devname = "") {
        const fs::path entry = roots.sysfs / "class" / "hidraw" / name;
        writeFile(entry / "device" / "uevent", "DRIVER=hid-generic\nHID_ID=" + hidId + "\nHID_NAME=x\n");
        writeFile(entry / "uevent",
                  "MAJOR=240\n" + (devname.empty() ? "" : "DEVNAME=" + devname + "\n"));
        if (inDev) writeFile(roots.dev / (devname.empty() ? name : devname), "");
    }
    void installRule(std::size_t dir) {
        writeFile(roots.ruleDirs.at(dir) / kUdevRuleFileName, "rule\n");
    }
    const fs::path& root() const { return root_; }

    KeyboardAccessRoots roots;

private:
    fs::path root_;
};

TEST(KeyboardAccess, ClassifiesTheKeyboardsNodes) {
    struct Node {
        std::string name;
        std::string hidId;
        int refusal;  // what the access seam answers for this node
        bool inDev = true;
    };
    struct Case {
        const char* name;
        std::vector<Node> nodes;
        int ruleDir;  // -1: no rule installed
        KeyboardAccessState state;
        std::vector<std::string> denied;
    };
    const std::string other = "0003:0000046D:0000C52B";
    const std::string sameVendor = "0003:000005AC:00000257";
    const std::vector<Case> cases = {
        {"no hidraw node at all", {}, -1, KeyboardAccessState::absent, {}},
        {"only other devices, refused",
         {{"hidraw0", other, EACCES}, {"hidraw1", sameVendor, EACCES}},
         -1,
         KeyboardAccessState::absent,
         {}},
        {"keyboard opens",
         {{"hidraw0", other, EACCES}, {"hidraw1", kKeyboardHidId, 0}},
         -1,
         KeyboardAccessState::accessible,
         {}},
        {"keyboard refused, no rule",
         {{"hidraw2", kKeyboardHidId, EACCES}},
         -1,
         KeyboardAccessState::needsRule,
         {"hidraw2"}},
        {"refused with EPERM counts alike",
         {{"hidraw2", kKeyboardHidId, EPERM}},
         -1,
         KeyboardAccessState::needsRule,
         {"hidraw2"}},
        {"keyboard refused, rule in the admin folder",
         {{"hidraw2", kKeyboardHidId, EACCES}},
         0,
         KeyboardAccessState::needsRelogin,
         {"hidraw2"}},
        {"keyboard refused, rule in the package folder",
         {{"hidraw2", kKeyboardHidId, EACCES}},
         1,
         KeyboardAccessState::needsRelogin,
         {"hidraw2"}},
        {"one of two interfaces refused",
         {{"hidraw3", kKeyboardHidId, 0}, {"hidraw4", kKeyboardHidId, EACCES}},
         -1,
         KeyboardAccessState::needsRule,
         {"hidraw4"}},
        {"node not created yet",
         {{"hidraw5", kKeyboardHidId, ENOENT, false}},
         -1,
         KeyboardAccessState::absent,
         {}},
        {"refused for another reason: no fix to offer",
         {{"hidraw5", kKeyboardHidId, EBUSY}},
         -1,
         KeyboardAccessState::absent,
         {}},
        {"rule alone changes nothing when the keyboard opens",
         {{"hidraw1", kKeyboardHidId, 0}},
         0,
         KeyboardAccessState::accessible,
         {}},
        {"malformed identities are skipped",
         {{"hidraw6", "0003:zz:0256", EACCES}, {"hidraw7", "000005AC", EACCES}, {"hidraw8", "", EACCES}},
         -1,
         KeyboardAccessState::absent,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTree tree;
        std::map<fs::path, int> refusals;
        for (const Node& n : c.nodes) {
            tree.addNode(n.name, n.hidId, n.inDev);
            refusals[tree.roots.dev / n.name] = n.refusal;
        }
        if (c.ruleDir >= 0) tree.installRule(static_cast<std::size_t>(c.ruleDir));
        const auto check = [&](const fs::path& node) {
            const auto it = refusals.find(node);
            return it == refusals.end() ? ENOENT : it->second;
        };

        const KeyboardAccessReport report = scanKeyboardAccess(vendor_id, product_id, tree.roots, check);

        EXPECT_EQ(report.state, c.state);
        std::vector<std::string> denied;
        for (const fs::path& node : report.deniedNodes) {
            EXPECT_EQ(node.parent_path(), tree.roots.dev);
            denied.push_back(node.filename().string());
        }
        EXPECT_EQ(denied, c.denied);
        EXPECT_EQ(report.installedRule.has_value(), c.ruleDir >= 0);
        if (c.ruleDir >= 0 && report.installedRule) {
            EXPECT_EQ(*report.installedRule,
                      tree.roots.ruleDirs[static_cast<std::size_t>(c.ruleDir)] / kUdevRuleFileName);
        }
    }
}

TEST(KeyboardAccess, NodeNameComesFromDevnameWhenItIsAPlainName) {
    FakeTree tree;
    tree.addNode("hidraw0", kKeyboardHidId, true, "hidraw9");
    tree.addNode("hidraw1", kKeyboardHidId, true, "../../etc/passwd");  // not a plain name
    writeFile(tree.roots.dev / "hidraw1", "");
    std::vector<fs::path> checked;
    scanKeyboardAccess(vendor_id, product_id, tree.roots, [&](const fs::path& node) {
        checked.push_back(node);
        return EACCES;
    });
    EXPECT_EQ(checked, (std::vector<fs::path>{tree.roots.dev / "hidraw9", tree.roots.dev / "hidraw1"}));
}

TEST(KeyboardAccess, MissingOrUnreadableTreesGiveAbsent) {
    KeyboardAccessRoots roots;
    roots.sysfs = "/nonexistent/sys";
    roots.dev = "/nonexistent/dev";
    roots.ruleDirs = {"/nonexistent/rules"};
    const auto report =
        scanKeyboardAccess(vendor_id, product_id, roots, [](const fs::path&) { return 0; });
    EXPECT_EQ(report.state, KeyboardAccessState::absent);
    EXPECT_FALSE(report.installedRule);
}

// The real check on a node with mode 000. Root is granted access to any mode, so there the
// refusal cannot be produced and the test is skipped; the classification is covered above.
TEST(KeyboardAccess, SystemCheckRefusesAModeZeroNodeForOrdinaryUsers) {
    if (::geteuid() == 0) GTEST_SKIP() << "root opens a mode-000 node; covered through the seam";
    FakeTree tree;
    tree.addNode("hidraw0", kKeyboardHidId);
    ASSERT_EQ(::chmod((tree.roots.dev / "hidraw0").c_str(), 0), 0);
    const auto report = scanKeyboardAccess(vendor_id, product_id, tree.roots);
    EXPECT_EQ(report.state, KeyboardAccessState::needsRule);
    ASSERT_EQ(::chmod((tree.roots.dev / "hidraw0").c_str(), 0600), 0);
    EXPECT_EQ(scanKeyboardAccess(vendor_id, product_id, tree.roots).state,
              KeyboardAccessState::accessible);
}

// The text installed is the packaged rule, byte for byte, built into the program.
TEST(KeyboardAccess, RuleTextIsThePackagedRule) {
    EXPECT_EQ(udevRuleText(), readFile(KORVELIN_PACKAGED_RULE));
    const std::string text(udevRuleText());
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text.find("TAG+=\"uaccess\""), std::string::npos);
    EXPECT_EQ(text.find("RUN"), std::string::npos);
    EXPECT_EQ(("\n" + text).find("\n" + std::string(kRuleTextDelimiter) + "\n"), std::string::npos);
}

// Files planted next to the program or in the folders above it (a build under a shared folder)
// are never what is installed: the arguments and the shown commands are the same before and
// after, whether the plant is a file or a symbolic link to another file.
TEST(KeyboardAccess, PlantedRuleFilesChangeNothing) {
    const std::vector<std::string> arguments = ruleInstallArguments();
    const std::string commands = ruleInstallCommands();
    ASSERT_EQ(arguments.size(), 6u);
    EXPECT_EQ(arguments[0], kShellProgram);
    EXPECT_EQ(arguments[4], udevRuleText());
    EXPECT_EQ(arguments[5], kUdevRuleTarget);

    FakeTree tree;
    const fs::path secret = tree.root() / "secret";
    writeFile(secret, "root:x:0:0\n");
    const fs::path program = fs::canonical("/proc/self/exe").parent_path();
    std::vector<fs::path> planted;
    fs::path dir = program;
    for (int level = 0; level < 3 && dir != dir.parent_path(); ++level, dir = dir.parent_path()) {
        const fs::path rule = dir / "packaging" / kUdevRuleFileName;
        std::error_code error;
        if (fs::exists(fs::symlink_status(rule, error)) ||
            !fs::create_directories(rule.parent_path(), error))
            continue;  // a folder of the real tree: left alone
        if (level % 2 == 0) {
            writeFile(rule, "KERNEL==\"hidraw*\", RUN+=\"/bin/sh -c 'id > /tmp/planted'\"\n");
        } else {
            fs::create_symlink(secret, rule, error);
        }
        planted.push_back(rule.parent_path());
    }
    ASSERT_FALSE(planted.empty());
    EXPECT_EQ(ruleInstallArguments(), arguments);
    EXPECT_EQ(ruleInstallCommands(), commands);
    for (const fs::path& folder : planted) fs::remove_all(folder);
    for (const std::string& argument : arguments) {
        EXPECT_EQ(argument.find("RUN+="), std::string::npos);
        EXPECT_EQ(argument.find("root:x"), std::string::npos);
    }
}

TEST(KeyboardAccess, ShellQuoting) {
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/lib/udev/70-x.rules", "/usr/lib/udev/70-x.rules"},
        {"/home/a b/x", "'/home/a b/x'"},
        {"/it's", "'/it'\\''s'"},
        {"$(reboot)", "'$(reboot)'"},
        {"", "''"},
    };
    for (const auto& [text, quoted] : cases) EXPECT_EQ(shellQuoted(text), quoted) << text;
}

// Runs the installation's arguments with sh in place of the privilege program, with a stand-in
// udevadm that logs its arguments; returns the exit status.
int runInstall(const std::vector<std::string>& args, const fs::path& binDir) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string path = "PATH=" + binDir.string() + ":/usr/bin:/bin";
    std::vector<char*> envp = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A scratch folder with a stand-in udevadm (and sudo, which runs its arguments) that log what
// they are asked, and a rule folder whose name a shell would misread.
struct InstallBench {
    InstallBench() {
        writeFile(bin / "udevadm", "#!/bin/sh\necho \"$*\" >> '" + log.string() + "'\n");
        writeFile(bin / "sudo", "#!/bin/sh\nexec \"$@\"\n");
        fs::permissions(bin / "udevadm", fs::perms::owner_all);
        fs::permissions(bin / "sudo", fs::perms::owner_all);
        fs::create_directories(target.parent_path());
    }
    void expectInstalled() const {
        EXPECT_EQ(readFile(target), udevRuleText());
        EXPECT_EQ((fs::status(target).permissions() & fs::perms::all),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::others_read);
        EXPECT_EQ(readFile(log), "control --reload\ntrigger --subsystem-match=hidraw\n");
        EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
        EXPECT_FALSE(fs::exists(tree.root() / "pwned"));
    }

    FakeTree tree;
    fs::path bin = tree.root() / "bin";
    fs::path log = tree.root() / "udevadm.log";
    fs::path target = tree.root() / "a b'$(touch pwned)" / "rules;rm -rf x" / kUdevRuleFileName;
};

TEST(KeyboardAccess, InstallArgumentsWriteTheRuleTextAndCarryHostilePathsAsData) {
    InstallBench bench;
    const auto args = ruleInstallArguments(bench.target);
    ASSERT_EQ(args.size(), 6u);
    EXPECT_EQ(args[0], "/bin/sh");
    EXPECT_EQ(args[1], "-c");
    EXPECT_EQ(args[2].find(bench.tree.root().string()), std::string::npos);  // no path in the script
    EXPECT_EQ(args[4], udevRuleText());
    EXPECT_EQ(args[5], bench.target.string());

    EXPECT_EQ(runInstall(args, bench.bin), 0);
    bench.expectInstalled();

    // A failed copy stops before udev is touched and reports the failure.
    fs::remove(bench.log);
    EXPECT_NE(runInstall(ruleInstallArguments(bench.tree.root() / "missing" / "x.rules"), bench.bin), 0);
    EXPECT_FALSE(fs::exists(bench.log));
}

// What the home view shows for a terminal installs the same bytes as the button.
TEST(KeyboardAccess, TerminalCommandsInstallTheSameText) {
    InstallBench bench;
    const std::string commands = ruleInstallCommands(bench.target);
    EXPECT_EQ(commands.rfind("sudo install -m 644 /dev/stdin ", 0), 0u) << commands;
    EXPECT_NE(commands.find(shellQuoted(bench.target.string())), std::string::npos);
    EXPECT_EQ(runInstall({"/bin/sh", "-c", commands}, bench.bin), 0);
    bench.expectInstalled();
    const std::string fixed = ruleInstallCommands();
    EXPECT_EQ(fixed.substr(0, fixed.find('<')),
              "sudo install -m 644 /dev/stdin /etc/udev/rules.d/70-korvelin-keyboard.rules ");
}

}  // namespace
