// The core without a window: its downloads on the virtual keyboard, what it keeps while the
// keyboard is away and sends on its return, what it tells the user, and the system settings.

#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "Core/SystemSettingsModel.h"
#include "SQLite/SettingKeys.h"

namespace {

using coretest::CoreTest;
using korvelin::EditResult;
using korvelin::FnMode;
using korvelin::GameModeBlock;
using korvelin::GameModeSwitches;

TEST_F(CoreTest, DownloadsGoOutInTheOrderAskedWithTheNewestOfEachImage) {
    core().downloadSystemSettings();
    core().downloadLightMode();
    core().downloadKeyTable(1, 0);
    core().downloadSystemSettings();  // replaces the first, which has not started
    EXPECT_EQ(downloads(), (std::vector<std::string>{"lighting", "keys top", "system"}));
    EXPECT_TRUE(store().queryUnfinishedDownloads().empty());
    EXPECT_EQ(host_.waitsForKeyboard + host_.notTaken + host_.notStored, 0);
}

// Held, the sender waits over any number of events: what they queue goes out as one batch once
// released, a download asked again meanwhile once, in the newer's place. Released while an
// event is still queueing, that event's batch goes out after it, as ever.
TEST_F(CoreTest, HeldDownloadsWaitOverEventsAndGoOutAsOneBatch) {
    core().holdDownloads();
    core().downloadSystemSettings();
    host_.runPosted();  // the event has run
    core().downloadLightMode();
    host_.runPosted();
    // The last event: released while it runs.
    core().downloadSystemSettings();
    EXPECT_TRUE(testsupport::downloadsOf(keyboard_).empty());
    EXPECT_TRUE(core().downloadsHeld());
    core().releaseHeldDownloads();
    core().downloadKeyTable(1, 0);
    core().downloadLightMode();  // same event: replaces the one queued before
    EXPECT_FALSE(core().downloadsHeld());
    EXPECT_EQ(downloads(), (std::vector<std::string>{"system", "keys top", "lighting"}));
    EXPECT_TRUE(store().queryUnfinishedDownloads().empty());
    EXPECT_EQ(host_.waitsForKeyboard + host_.notTaken + host_.notStored, 0);
}

TEST_F(CoreTest, WhatIsAskedWhileTheKeyboardIsAwayIsKeptAndSentOnItsReturn) {
    keyboard_.unplug();
    core().keyboardLeft();
    core().downloadKeyTable(1, 1);
    core().downloadMacroTable();
    core().downloadKeyTable(1, 1);
    EXPECT_EQ(host_.waitsForKeyboard, 3);
    EXPECT_TRUE(downloads().empty());
    EXPECT_EQ(store().queryUnfinishedDownloads(),
              (std::vector<DownloadRecord>{{DownloadKind::MacroTable, 0}, {DownloadKind::KeyTable, 1}}));

    keyboard_.replug();
    core().keyboardArrived(keyboard_.configInterface());
    core().resendCutDownloads();
    EXPECT_EQ(downloads(), (std::vector<std::string>{"macros", "keys fn"}));
    EXPECT_TRUE(store().queryUnfinishedDownloads().empty());
}

TEST_F(CoreTest, AChangeTheKeyboardRefusesIsSaidAndKeptForItsReturn) {
    keyboard_.failSetNumber(1);
    core().downloadSystemSettings();
    settled();
    EXPECT_EQ(host_.notTaken, 1);
    EXPECT_EQ(store().queryUnfinishedDownloads(),
              (std::vector<DownloadRecord>{{DownloadKind::SystemSettings, 0}}));
    keyboard_.clearObservations();
    keyboard_.unplug();
    core().keyboardLeft();
    keyboard_.replug();
    core().keyboardArrived(keyboard_.configInterface());
    core().resendCutDownloads();
    EXPECT_EQ(downloads(), (std::vector<std::string>{"system"}));
    EXPECT_TRUE(store().queryUnfinishedDownloads().empty());
}

TEST_F(CoreTest, WithoutATransportNothingIsBuiltNorRecorded) {
    korvelin::KeyboardCore idle(host_, kStoreFile);
    idle.openStore(DeviceSQLite::kFactoryLanguage);
    idle.downloadSystemSettings();
    EXPECT_TRUE(idle.waitForDownloads(std::chrono::seconds(1)));
    EXPECT_TRUE(idle.unfinishedDownloads().empty());
    EXPECT_TRUE(downloads().empty());
}

TEST_F(CoreTest, SystemSettingsAreStoredAndSent) {
    korvelin::SystemSettingsModel& system = core().system();
    EXPECT_EQ(system.gameMode(), GameModeSwitches{});
    EXPECT_EQ(system.fnMode(), FnMode::momentary);

    // A block set while game mode is off is not stored; the keyboard is sent the settings.
    EXPECT_EQ(system.setGameModeBlock(GameModeBlock::win, true), EditResult::done);
    EXPECT_EQ(system.gameMode(), GameModeSwitches{});
    EXPECT_EQ(system.setGameMode(true), EditResult::done);
    EXPECT_EQ(system.setGameModeBlock(GameModeBlock::altF4, true), EditResult::done);
    EXPECT_EQ(system.setFnMode(FnMode::toggle), EditResult::done);
    EXPECT_EQ(system.setLightSleep(2), EditResult::done);
    EXPECT_EQ(system.setLightSleep(4), EditResult::invalid);
    EXPECT_EQ(system.setLightSleep(-1), EditResult::invalid);
    EXPECT_EQ(downloads(), (std::vector<std::string>{"system"}));

    EXPECT_EQ(system.gameMode(), (GameModeSwitches{true, false, true, false}));
    EXPECT_EQ(system.fnMode(), FnMode::toggle);
    EXPECT_EQ(system.lightSleep(), 2);
    const auto sent = *keyboard_.memory().systemSettings;
    EXPECT_TRUE(sent.gameMode);
    EXPECT_TRUE(sent.blockAltF4);
    EXPECT_FALSE(sent.blockAltTab);
    EXPECT_EQ(sent.fnMode, 1);
    EXPECT_EQ(sent.sleepTime, 2);

    // Game mode off keeps the blocks stored and sends none.
    EXPECT_EQ(system.setGameMode(false), EditResult::done);
    EXPECT_EQ(system.gameMode(), (GameModeSwitches{false, false, true, false}));
    settled();
    EXPECT_FALSE(keyboard_.memory().systemSettings->blockAltF4);

    EXPECT_EQ(system.setLanguage(2052), EditResult::done);
    EXPECT_EQ(system.language(), "2052");
}

}  // namespace
