// The home view's message when the keyboard is plugged in but may not be opened, and its
// "Allow access" fix. The access check and the privileged program are injected: nothing here
// reads the machine's devices or runs pkexec.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GatedKeyboardSource.h"
#include "Helper/HIDDeviceMonitor.h"
#include "Helper/NotificationCenter.h"
#include "Language/LanguageText.h"
#include "View/KeyboardVIew/KeyboardAccessPanel.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/control/AlertSheet.h"
#include "VirtualConfigKeyboard.h"

namespace {

// Upper bound in milliseconds for each QTest::qWaitFor below. qWaitFor returns as soon as its
// condition holds, so a passing run waits only as long as it has to, and 20 seconds only caps a
// run whose event never comes.
constexpr int kWaitMs = 20000;
using Panel = KeyboardAccessPanel;
namespace fs = std::filesystem;

// Reads the whole file into a string through stream-buffer iterators. If the file cannot be
// opened, the range is empty and the result is "". The rule test uses it to compare the installed
// rule with the packaged one byte for byte.
std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The parent folders are made first, so callers can name a file in a folder that does not exist
// yet, such as scratch/bin/udevadm. The temporary ofstream is flushed and closed at the end of the
// statement, so the text is on disk before the next line runs.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Runs `arguments` as the privileged program would, as this user, with a stand-in udevadm
// from `binDir`; returns the exit status.
int runPrivileged(const QStringList& arguments, const fs::path& binDir) {
    // The strings must live until the spawn, because argv holds pointers into their buffers. In
    // C++17, data() gives the non-const char* that posix_spawnp's argv wants, and the array ends
    // with a null pointer.
    std::vector<std::string> texts;
    for (const QString& a : arguments) texts.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);
    // The child's environment holds only PATH, with binDir first, so a udevadm the child runs is
    // found in binDir before /usr/bin and /bin.
    std::string path = "PATH=" + binDir.string() + ":/usr/bin:/bin";
    std::vector<char*> envp = {path.data(), nullptr};
    pid_t pid = 0;
    // A spawn that fails returns -1, like a child that dies by a signal, so the caller's check for
    // 0 fails in both cases.
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Only a normal exit passes on its status; for example, exit(0) gives 0 and a kill gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A rule file planted in a folder at `level` above the running program (0: its own), as a
// file or as a symbolic link to `linkTo`; removed again at the end. Plants nothing where the
// tree already has a packaging folder.
class PlantedRule {
public:
    // Climbs `level` parents from the program's folder. For example, with the program in /a/b/c,
    // level 1 gives /a/b/packaging and level 0 gives /a/b/c/packaging.
    PlantedRule(int level, const std::string& text, const fs::path& linkTo = {}) {
        fs::path dir = QCoreApplication::applicationDirPath().toStdString();
        for (int up = 0; up < level; ++up) dir = dir.parent_path();
        folder_ = dir / "packaging";
        std::error_code error;
        // create_directories returns false when the folder already exists or cannot be made. The
        // object then clears folder_, plants nothing, and its destructor removes nothing, so a
        // packaging folder that was already there is never deleted.
        if (!fs::create_directories(folder_, error)) {
            folder_.clear();
            return;
        }
        // The planted file has the same name the real rule file has, so any lookup of that name
        // beside or above the program would meet it.
        const fs::path rule = folder_ / kUdevRuleFileName;
        // With no link target the text is written as a regular file; otherwise the rule becomes a
        // symbolic link to linkTo, and a failure to link is left in `error` unchecked.
        if (linkTo.empty()) writeFile(rule, text);
        else fs::create_symlink(linkTo, rule, error);
    }
    // remove_all deletes the folder and what was planted in it. A symbolic link is removed itself,
    // and the file it points to is left in place.
    ~PlantedRule() {
        std::error_code ignored;
        if (!folder_.empty()) fs::remove_all(folder_, ignored);
    }
    // Copying is forbidden, so two objects never remove the same folder.
    PlantedRule(const PlantedRule&) = delete;
    PlantedRule& operator=(const PlantedRule&) = delete;
    // The rule test asserts this, so a case cannot pass without anything having been planted.
    bool planted() const { return !folder_.empty(); }

private:
    fs::path folder_;
};

// One request the controller made to run a program. `finished` is the callback the controller
// handed over; the test calls it itself, with whatever exit status the case needs.
struct RunnerCall {
    QString program;
    QStringList arguments;
    std::function<void(int)> finished;
};

// Each test gets its own data home under a temporary folder, English texts, and a count of access
// notifications. The controller is built only when a test calls start().
class KeyboardAccessHomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dataHome_.isValid());
        // Overwrites any inherited XDG_DATA_HOME, so anything the application writes under the
        // data home lands in the temporary folder and goes away with it.
        setenv("XDG_DATA_HOME", dataHome_.path().toLocal8Bit().constData(), 1);
        setCurLanguage(kLanguageEnglish);
        // Counts every HIDDeviceAccessChanged post. Tests wait for a count above zero to know the
        // watch found the keyboard and could not open it.
        center_.addObserver(HIDDeviceAccessChanged, [this](const Notification&) { ++refusals_; });
    }

    void TearDown() override {
        // The controller is destroyed before the language and environment are reset, so anything
        // it does on destruction still sees the test's data home.
        controller_.reset();
        setCurLanguage(kLanguageEnglish);
        unsetenv("XDG_DATA_HOME");
    }

    // Shows the window content with the keyboard plugged in or not; its interfaces open only
    // once the test opens the gate. The access check answers `state_`.
    void start(bool plugged, KeyboardAccessSetup setup = {}) {
        // Each start uses a fresh virtual keyboard, so nothing received by an earlier start is
        // counted.
        keyboard_ = std::make_shared<vkb::VirtualConfigKeyboard>();
        if (!plugged) {
            // settled() waits for queued downloads only when a controller already exists;
            // otherwise it returns the keyboard at once.
            settled()->unplug();
        }
        // The source is moved into the controller, which then owns it; source_ keeps a plain
        // pointer that is valid only while controller_ lives.
        auto source = std::make_unique<GatedKeyboardSource>(keyboard_);
        source_ = source.get();
        controller_ = std::make_unique<KeyboardViewController>(std::move(source), &center_);
        // Always replaces the probe in `setup`. It reads state_ on each call, so a test changes
        // state_ and then calls checkKeyboardAccess() to have the panel follow. ruleTarget and
        // runner are replaced the same way, and any other field the caller set, such as those
        // systemKeyboardAccessSetup fills, is kept.
        setup.probe = [this] {
            KeyboardAccessReport report;
            report.state = state_;
            return report;
        };
        setup.ruleTarget = ruleTarget();
        // Starts no process. It only records the request, so the outcome is decided by the test
        // when it calls `finished`.
        setup.runner = [this](const QString& program, const QStringList& arguments,
                              std::function<void(int)> finished) {
            calls_.push_back({program, arguments, std::move(finished)});
        };
        controller_->setKeyboardAccessSetup(std::move(setup));
        controller_->show();
        QTest::qWait(50);  // the watch announces what is present
    }

    // The target lies inside the temporary data home, so the installation never touches a real
    // rules folder. It is the same path on every call within a test.
    std::filesystem::path ruleTarget() const {
        return std::filesystem::path(dataHome_.path().toStdString()) / "rules d" / kUdevRuleFileName;
    }

    // Valid only after start() has built the controller.
    Panel& panel() { return *controller_->access_panel; }

    // Returns the first shown alert sheet found by its object name, or null; sheets that are
    // hidden do not count.
    AlertSheet* alert() {
        for (AlertSheet* sheet : controller_->findChildren<AlertSheet*>(AlertSheet::kObjectName)) {
            if (sheet->isVisible()) {
                return sheet;
            }
        }
        return nullptr;
    }

    // Every shown label of the panel has the height its wrapped text needs, and the panel lies
    // inside the home view below the device picture.
    void expectNothingClipped() {
        // heightForWidth gives the height the wrapped text needs at the label's current width, so
        // a shorter label would cut off lines.
        for (QLabel* label : {panel().messageLabel(), panel().hintLabel(), panel().commandsLabel()}) {
            if (!label->isVisible()) continue;
            SCOPED_TRACE(label->objectName().toStdString());
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
            EXPECT_GE(label->width(), label->minimumSizeHint().width());
        }
        QPushButton* button = panel().allowButton();
        if (button->isVisible()) {
            EXPECT_GE(button->width(), button->sizeHint().width());
            EXPECT_GE(button->height(), button->sizeHint().height());
        }
        // rect() is the home view's own rectangle, with its origin at 0,0. The panel's geometry
        // must fit inside it and must not overlap the device picture's.
        const QRect home = controller_->nodevice_view->rect();
        EXPECT_TRUE(home.contains(panel().geometry()))
            << panel().geometry().y() << "+" << panel().geometry().height();
        EXPECT_FALSE(panel().geometry().intersects(controller_->keyboard_connect->geometry()));
    }

    QTemporaryDir dataHome_;
    NotificationCenter center_;
    // The keyboard once every download queued so far has reached it.
    vkb::VirtualConfigKeyboard* settled() const {
        if (controller_) {
            EXPECT_TRUE(controller_->waitForDownloads()) << "downloads still queued";
        }
        return keyboard_.get();
    }

    std::shared_ptr<vkb::VirtualConfigKeyboard> keyboard_;
    GatedKeyboardSource* source_ = nullptr;
    std::unique_ptr<KeyboardViewController> controller_;
    // absent is the starting state, which keeps the panel hidden until a test chooses another
    // state.
    KeyboardAccessState state_ = KeyboardAccessState::absent;
    std::vector<RunnerCall> calls_;
    std::atomic<int> refusals_{0};  // interfaces the watch could not open
};

// Every language is checked against every state. Only needsRule shows the commands and the button,
// needsRelogin shows only its hint, and the other two states hide the panel, while the home view
// stays shown throughout.
TEST_F(KeyboardAccessHomeTest, HomeViewSaysWhatToDoInEachStateAndLanguage) {
    struct State {
        KeyboardAccessState state;
        bool shown;
        int hint;
        bool commandsAndButton;
    };
    const State states[] = {
        {KeyboardAccessState::needsRule, true, Panel::kTextRunCommands, true},
        {KeyboardAccessState::needsRelogin, true, Panel::kTextLogInAgain, false},
        {KeyboardAccessState::accessible, false, 0, false},
        {KeyboardAccessState::absent, false, 0, false},
    };
    // The keyboard is unplugged, so the home view stays on screen while the states change.
    start(false);
    for (const int language :
         {kLanguageEnglish, kLanguageSimplifiedChinese, kLanguageTraditionalChinese}) {
        setCurLanguage(language);
        for (const State& s : states) {
            SCOPED_TRACE(::testing::Message() << "language " << language << " state " << int(s.state));
            state_ = s.state;
            // Runs the probe again, which now answers s.state.
            controller_->checkKeyboardAccess();
            // Uses ASSERT, so the texts of a panel that is wrongly hidden or shown are not checked
            // further.
            ASSERT_EQ(panel().isVisible(), s.shown);
            EXPECT_TRUE(controller_->nodevice_view->isVisible());
            if (!s.shown) continue;
            EXPECT_EQ(panel().messageLabel()->text().toStdString(),
                      languageText(Panel::kTextNotAccessible));
            EXPECT_EQ(panel().hintLabel()->text().toStdString(), languageText(s.hint));
            EXPECT_EQ(panel().commandsLabel()->isVisible(), s.commandsAndButton);
            EXPECT_EQ(panel().allowButton()->isVisible(), s.commandsAndButton);
            if (s.commandsAndButton) {
                // The shown commands must be exactly those built for the same rule target the
                // runner would install to.
                EXPECT_EQ(panel().commandsLabel()->text().toStdString(),
                          ruleInstallCommands(ruleTarget()));
                EXPECT_EQ(panel().allowButton()->text().toStdString(),
                          languageText(Panel::kTextAllowAccess));
            }
            expectNothingClipped();
        }
    }
}

// The replacing setup sets only a probe, with no runner. The panel is expected to be visible right
// after the call, with no checkKeyboardAccess(), so setting a setup runs the check itself.
TEST_F(KeyboardAccessHomeTest, WithoutAWayToRunTheInstallationOnlyTheCommandsAreOffered) {
    start(false);
    KeyboardAccessSetup setup;
    setup.probe = [] {
        KeyboardAccessReport report;
        report.state = KeyboardAccessState::needsRule;
        return report;
    };
    controller_->setKeyboardAccessSetup(std::move(setup));
    ASSERT_TRUE(panel().isVisible());
    EXPECT_EQ(panel().hintLabel()->text().toStdString(),
              languageText(Panel::kTextRunCommandsInATerminal));
    // The commands still name the rule file, so the user can run them in a terminal.
    EXPECT_NE(panel().commandsLabel()->text().toStdString().find(kUdevRuleFileName), std::string::npos);
    EXPECT_FALSE(panel().allowButton()->isVisible());
}

TEST_F(KeyboardAccessHomeTest, AllowAccessInstallsTheRuleAndTheKeyboardConnectsWithoutARestart) {
    state_ = KeyboardAccessState::needsRule;
    start(true);
    // Waits until the watch has posted that it could not open the plugged-in keyboard.
    ASSERT_TRUE(QTest::qWaitFor([this] { return refusals_ > 0; }, kWaitMs));
    QTest::qWait(10);  // the refusal's hand-over to the window
    EXPECT_TRUE(panel().isVisible());
    // A keyboard that is present but refused counts as not connected, and the picture shows no
    // keyboard.
    EXPECT_FALSE(controller_->kbHIDdevice);  // present but not opened: not connected
    EXPECT_EQ(controller_->keyboardConnectImage, "singledevice_keyboard_none");

    panel().allowButton()->click();
    // One click gives exactly one request, and it must be pkexec with the arguments
    // ruleInstallArguments builds for the rule target.
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].program, "pkexec");
    QStringList expected;
    for (const std::string& a : ruleInstallArguments(ruleTarget())) {
        expected << QString::fromStdString(a);
    }
    EXPECT_EQ(calls_[0].arguments, expected);
    // One installation at a time.
    EXPECT_FALSE(panel().allowButton()->isEnabled());
    panel().allowButton()->click();
    EXPECT_EQ(calls_.size(), 1u);

    // The gate is opened and the state set before the completion is reported, so the check that
    // follows success finds the interfaces openable. No restart of the controller is needed.
    source_->setAccessible(true);
    state_ = KeyboardAccessState::accessible;
    calls_[0].finished(0);
    // Connecting is asynchronous, so the test waits for initFinish rather than checking at once.
    ASSERT_TRUE(QTest::qWaitFor([this] { return controller_->initFinish; }, kWaitMs));
    EXPECT_TRUE(controller_->kbHIDdevice);
    EXPECT_EQ(controller_->keyboardConnectImage, "singledevice_keyboard");
    EXPECT_FALSE(panel().isVisible());
    EXPECT_EQ(alert(), nullptr);
    // The first connection's downloads went to the keyboard, so it was set up as usual after
    // access was granted.
    EXPECT_FALSE(settled()->received().empty());  // the first connection's downloads went out
}

// Exit status 126 or 127 yields "access not allowed", and status 1 yields "rule not installed".
// The same controller serves all cases, and each case closes its alert so the next one starts with
// none shown.
TEST_F(KeyboardAccessHomeTest, FailedInstallationShowsAnAlertAndChangesNothingElse) {
    struct Case {
        const char* name;
        int exitCode;
        int message;
        int information;
    };
    const Case cases[] = {
        {"dialog dismissed", 126, Panel::kTextAccessNotAllowed, Panel::kTextNoPasswordOrPkexec},
        {"pkexec missing or wrong password", 127, Panel::kTextAccessNotAllowed,
         Panel::kTextNoPasswordOrPkexec},
        {"the copy failed", 1, Panel::kTextRuleNotInstalled, Panel::kTextRunCommandsByHand},
    };
    state_ = KeyboardAccessState::needsRule;
    start(true);
    ASSERT_TRUE(QTest::qWaitFor([this] { return refusals_ > 0; }, kWaitMs));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The calls of the previous case are cleared, so calls_[0] is this case's request.
        calls_.clear();
        panel().allowButton()->click();
        ASSERT_EQ(calls_.size(), 1u);
        calls_[0].finished(c.exitCode);
        // Gives the alert time to appear after the failure is reported.
        QTest::qWait(50);

        AlertSheet* sheet = alert();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->message().toStdString(), languageText(c.message));
        EXPECT_EQ(sheet->informativeText().toStdString(), languageText(c.information));
        EXPECT_TRUE(panel().isVisible());
        // After a failure the panel keeps its needsRule state, and the button is enabled again for
        // another try.
        EXPECT_EQ(panel().state(), KeyboardAccessState::needsRule);
        EXPECT_TRUE(panel().allowButton()->isEnabled());
        EXPECT_FALSE(controller_->kbHIDdevice);
        // Nothing was sent to the keyboard, since it never connected.
        EXPECT_TRUE(settled()->received().empty());
        sheet->acceptButton()->click();
        QTest::qWait(10);
        EXPECT_EQ(alert(), nullptr);
    }
}

// A build under a shared folder must not let another user choose what is installed as root:
// the system's set-up installs the program's own rule text, whatever file or link lies in a
// packaging folder next to the program or above it, and the commands shown name no such file.
TEST_F(KeyboardAccessHomeTest, PlantedRuleFilesAboveTheProgramChangeNothing) {
    // All files for this test live under the temporary data home: a file for the link case to
    // point at, a bin folder with a udevadm script, and the rule target's folder.
    const fs::path scratch = dataHome_.path().toStdString();
    const fs::path secret = scratch / "secret";
    writeFile(secret, "root:x:0:0:root:/root:/bin/bash\n");
    writeFile(scratch / "bin" / "udevadm", "#!/bin/sh\nexit 0\n");
    // owner_all makes the script readable, writable and runnable by this user only, so the child
    // started with binDir first in PATH can run it and gets exit 0.
    fs::permissions(scratch / "bin" / "udevadm", fs::perms::owner_all);
    // The folder the rule is copied into must exist for the privileged copy to succeed.
    fs::create_directories(ruleTarget().parent_path());
    const std::string plantedText = "KERNEL==\"hidraw*\", RUN+=\"/bin/sh -c 'id > /tmp/x'\"\n";
    struct Case {
        const char* name;
        int level;
        bool link;
    };
    const Case cases[] = {
        {"a file beside the program", 0, false},
        {"a link one folder up", 1, true},
        {"a file one folder up", 1, false},
    };
    // Set before the loop so each start shows the panel with commands and the Allow button.
    state_ = KeyboardAccessState::needsRule;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's link flag decides whether the planted rule is a file holding plantedText or a
        // link to `secret`.
        const PlantedRule plant(c.level, plantedText, c.link ? secret : fs::path());
        ASSERT_TRUE(plant.planted());
        calls_.clear();
        // Each case builds a new controller from the system's set-up, whose probe, target and
        // runner start() replaces. The controller from the previous case was reset at the end of
        // that iteration.
        start(false, systemKeyboardAccessSetup(nullptr));
        ASSERT_TRUE(panel().isVisible());
        const std::string shown = panel().commandsLabel()->text().toStdString();
        // The shown commands mention no packaging folder and none of the planted rule's text.
        EXPECT_EQ(shown.find("packaging"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("RUN+="), std::string::npos) << shown;

        panel().allowButton()->click();
        ASSERT_EQ(calls_.size(), 1u);
        // The recorded arguments are run directly, as this user, and the run must end with exit 0.
        ASSERT_EQ(runPrivileged(calls_[0].arguments, scratch / "bin"), 0);
        // The installed file must equal the packaged rule file, whatever was planted.
        EXPECT_EQ(readFile(ruleTarget()), readFile(KORVELIN_PACKAGED_RULE));
        // The target is removed, so the next case's copy is compared from scratch.
        fs::remove(ruleTarget());
        calls_[0].finished(0);
        // The controller goes before `plant`, which is destroyed at the end of the loop body and
        // removes the packaging folder.
        controller_.reset();
    }
}

}  // namespace
