// `korvelinctl profile select` sends what the window sends when the profile is clicked in its
// list: the same downloads in the same order, leaving the keyboard with the same key table and
// lighting. Each case prepares two identical stores; the window selects in one, the command in
// the other.
#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Catalogue/KeyCode.h"
#include "Core/KeyboardCore.h"
#include "Core/StoreFile.h"
#include "CtlTestSupport.h"
#include "DownloadNames.h"
#include "SQLite/DeviceSQLite.h"
#include "StartedProgram.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/KeyboardViewController.h"
#include "View/KeyboardVIew/KeyboardViewKeyFunc.h"
#include "VirtualConfigKeyboard.h"
#include "VirtualKeyboardSource.h"

namespace {

using ctltest::QuietHost;
using ctltest::replay;

// Upper bound for each QTest::qWaitFor below; a wait that runs out fails the test through the
// ASSERT_TRUE around it.
constexpr int kWaitMs = 30000;
// The test relies on the profile added as "Second" getting id 2. The window's click must make this
// id current, and the command is given the same number as the text "2".
constexpr std::int64_t kSecondProfile = 2;

using Prepare = std::function<void(korvelin::KeyboardCore&)>;

// Makes the store under `dataHome` as `prepare` says, profile 1 stored as the selected one.
void prepareStore(const QString& dataHome, const Prepare& prepare) {
    ::setenv("XDG_DATA_HOME", dataHome.toLocal8Bit().constData(), 1);
    // The host's callbacks all do nothing, so the core can run here with no window and no
    // keyboard.
    QuietHost host;
    korvelin::KeyboardCore core(host, korvelin::kKeyboardStoreFile);
    core.openStore(DeviceSQLite::kFactoryLanguage);
    ASSERT_TRUE(core.storeOpen());
    // Adding must succeed on a fresh store. The selectProfile calls below assume the new profile
    // is kSecondProfile.
    ASSERT_EQ(core.profiles().add("Second").result, korvelin::EditResult::done);
    // `prepare` edits whatever profile is current, so the second profile is made current first.
    core.selectProfile(kSecondProfile);
    prepare(core);
    // Profile 1 is selected again before the store is left. Choosing profile 2 afterwards is then
    // a real change for both the window and the command.
    core.selectProfile(1);
}

// One parameter of the suite. `name` becomes the suffix of the test's name through the lambda
// passed to INSTANTIATE_TEST_SUITE_P.
struct ParityCase {
    const char* name;
    Prepare prepare;  // on the second profile, current while it runs
};

// Looks up the key code by key name in the 108-key name map. The cases use it both for the key
// being assigned and for its new value.
std::int64_t codeOf(const char* keyName) {
    return KB_108K_SuperKeyNameMap().find(keyName)->second.key_code;
}

class ProfileSelectParity : public ::testing::TestWithParam<ParityCase> {
protected:
    // Unsets the variable so that later tests do not inherit a temporary directory that has
    // already been removed.
    void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }
};

// The window's downloads are counted from the click onward. The command's downloads are read back
// from its report log. Both lists and the resulting keyboard memory are then compared.
TEST_P(ProfileSelectParity, CommandSendsWhatTheWindowSends) {
    QTemporaryDir windowDir, commandDir;
    ASSERT_TRUE(windowDir.isValid() && commandDir.isValid());

    // The window: connected, then the second row of the profile list clicked.
    prepareStore(windowDir.filePath("data"), GetParam().prepare);
    auto keyboard = std::make_shared<vkb::VirtualConfigKeyboard>();
    NotificationCenter center;
    auto window = std::make_unique<KeyboardViewController>(
        std::make_unique<vkb::VirtualKeyboardSource>(keyboard), &center);
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->initFinish; }, kWaitMs));
    bool settled = false;
    // Waits until the downloads made on connection have finished, so `before` counts all of them.
    window->afterDownloads([&] { settled = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled; }, kWaitMs));
    const std::size_t before = testsupport::downloadsOf(*keyboard).size();
    // Row indices start at 0, so row 1 is the second profile. The assertion checks that the click
    // really changed the core's current profile.
    window->keyPage().customkey_keyprofile->selectRowIndex(1);
    ASSERT_EQ(window->core().currentProfile(), kSecondProfile);
    settled = false;
    window->afterDownloads([&] { settled = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled; }, kWaitMs));
    const std::vector<std::string> all = testsupport::downloadsOf(*keyboard);
    // Keeps only the downloads after the click. For example, with before = 5 and 8 downloads in
    // all, windowSent holds the last 3.
    const std::vector<std::string> windowSent(all.begin() + static_cast<std::ptrdiff_t>(before),
                                              all.end());
    // The memory is taken before the window is destroyed. The window is reset before the command
    // runs.
    const vkb::KeyboardMemory windowMemory = keyboard->memory();
    window.reset();

    // The command, on a store made the same way.
    prepareStore(commandDir.filePath("data"), GetParam().prepare);
    QProcessEnvironment env = startup_test::environmentIn(commandDir);
    // Gives the command an instance socket inside its own temporary directory.
    env.insert("KORVELIN_INSTANCE_SOCKET", commandDir.filePath("instance"));
    const QString log = commandDir.filePath("reports.log");
    const startup_test::Finished run = startup_test::runToEnd(
        QStringLiteral(KORVELINCTL_BINARY),
        {"profile", "select", "2", "--virtual-keyboard", "--report-log", log}, env);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // A fresh virtual keyboard receives the logged reports in order, so it ends up holding what
    // the command sent.
    vkb::VirtualConfigKeyboard replayed;
    replay(log, replayed);

    // Compares the names of the downloads and their order.
    EXPECT_EQ(testsupport::downloadsOf(replayed), windowSent);
    const vkb::KeyboardMemory commandMemory = replayed.memory();
    EXPECT_EQ(commandMemory.keyTable[0], windowMemory.keyTable[0]);
    EXPECT_EQ(commandMemory.lightMode, windowMemory.lightMode);
    // Per-key colours only where the selection sent them (the window's keyboard keeps its first
    // connection's otherwise).
    if (commandMemory.keyColours) {
        EXPECT_EQ(commandMemory.keyColours, windowMemory.keyColours);
    }
}

// Three stores: the factory profile unchanged, a user-chosen effect plus a remapped key, and a
// user lighting scheme.
INSTANTIATE_TEST_SUITE_P(
    Profiles, ProfileSelectParity,
    ::testing::Values(ParityCase{"FactoryProfile", [](korvelin::KeyboardCore&) {}},
                      ParityCase{"OwnEffectAndKey",
                                 [](korvelin::KeyboardCore& core) {
                                     // Selects effect 7 as a user choice on the second profile.
                                     ASSERT_EQ(core.lighting().selectEffect(7, korvelin::ChosenBy::user),
                                               korvelin::EditResult::done);
                                     // Remaps key "a" on the top layer to a keyboard function that
                                     // sends "b".
                                     auto assignment = korvelin::KeyAssignment::defaultFor(
                                         codeOf("a"), korvelin::KeyLayer::top);
                                     assignment.kind = MacroType::keyboardFunction;
                                     assignment.value = codeOf("b");
                                     ASSERT_EQ(core.keys().assign(kSecondProfile, assignment),
                                               korvelin::EditResult::done);
                                 }},
                      ParityCase{"UserLightingScheme",
                                 [](korvelin::KeyboardCore& core) {
                                     // Adds the scheme "Night" and colours key "a" red in it
                                     // through a one-element span.
                                     const auto added = core.schemes().add("Night");
                                     ASSERT_EQ(added.result, korvelin::EditResult::done);
                                     const korvelin::KeyColour red{codeOf("a"), {255, 0, 0}};
                                     ASSERT_EQ(core.schemes().apply(added.id, std::span(&red, 1)),
                                               korvelin::EditResult::done);
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
