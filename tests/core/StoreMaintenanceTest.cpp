// The store as a whole through the core: a profile's reset, the factory restore with the tables
// it sends, a refused write that changes nothing, and a store file that cannot be used.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Core/StoreMaintenance.h"
#include "CoreFixture.h"
#include "Protocol/SlotTables.h"
#include "SQLite/SettingKeys.h"
#include "SqlDenial.h"
#include "StoreFixture.h"

namespace {

using korvelin::EditResult;
using korvelin::GameModeSwitches;
using korvelin::StoreFileState;
using storetest::SqlDenial;

// Every table snapshot() reads; a table missing here would escape the unchanged-store checks.
const char* const kAllTables[] = {
    "t_profile",           "t_configdata", "t_lightdata",  "t_keyrgb",     "t_userlight_data",
    "t_userlight_leddata", "t_triggerkey", "t_keyprofile", "t_macro_data", "t_macrorecord"};
// Key A's code and its index in the key table.
constexpr std::int64_t kKeyA = 4;
// Position of key A in a downloaded key table, used to read slot A from the keyboard's decoded
// memory.
constexpr std::size_t kKeyIndexA = 56;

// Key A disabled on one layer of a profile.
ProfileKey disabledA(std::int64_t profile, std::int64_t layer = 0) {
    // A key row for key A on one layer of the given profile, layer 0 unless another is given.
    return ProfileKey{.fnlayerId = layer,
                      .profId = profile,
                      .keyValue = kKeyA,
                      .macroType = 2,
                      .macroValue = 1,
                      .macroDesc = "x"};
}

class StoreMaintenanceTest : public coretest::CoreTest {
protected:
    // Installed per test and before CoreTest::SetUp, because the base setup opens the store and
    // the denials must already be in place.
    void SetUp() override {
        SqlDenial::install();  // before the store opens
        CoreTest::SetUp();
    }

    korvelin::StoreMaintenance& maintenance() { return core().maintenance(); }
    std::filesystem::path dbPath() const {
        // The store file the core opens under the fixture's root folder.
        return root_ / "data" / storetest::kAppFolder / "db" / kStoreFile;
    }
    // Keyboard-wide settings are stored under the settings profile rather than under a numbered
    // profile.
    std::string global(const char* key) { return store().getConfigData(setting::kSettingsProfile, key); }
    std::size_t keysOf(std::int64_t profile, std::int64_t layer) {
        std::vector<ProfileKey> keys;
        // Counts the key rows of one profile layer; a failed query is reported, and the count is
        // of whatever was filled.
        EXPECT_TRUE(store().queryKeysProfile(profile, layer, keys));
        return keys.size();
    }

    // Every row of every table, read by a connection of its own once the downloads went out
    // (they record themselves in the store).
    std::vector<std::string> snapshot() {
        // Settles first because each download records itself in the store; a download still
        // pending would otherwise change the rows between two snapshots. Each row is prefixed with
        // its table, so equal rows of different tables stay apart.
        settled();
        storetest::RawDb raw(dbPath());
        std::vector<std::string> all;
        for (const char* table : kAllTables) {
            for (const std::string& row : raw.rows(std::string("SELECT * FROM \"") + table + "\"")) {
                all.push_back(std::string(table) + ": " + row);
            }
        }
        return all;
    }

    // Two profiles with key A disabled, game mode on with a block, Simplified Chinese.
    void fillTwoProfiles() {
        // A fresh store holds only profile 1, so the new one must get id 2.
        ASSERT_EQ(store().addProfile("Second"), 2);
        for (const std::int64_t profile : {1, 2}) {
            ASSERT_NE(store().addKeyProfile(disabledA(profile)), 0);
        }
        // Game mode, one block and the language are keyboard-wide. The reset test uses them to
        // tell a profile 1 reset from a profile 2 reset.
        ASSERT_EQ(core().system().setGameMode(true), EditResult::done);
        ASSERT_EQ(core().system().setGameModeBlock(korvelin::GameModeBlock::altTab, true),
                  EditResult::done);
        ASSERT_EQ(core().system().setLanguage(2052), EditResult::done);
        settled();
    }
};

TEST_F(StoreMaintenanceTest, AResetClearsOneProfileAndTheKeyboardWideSettingsOnlyWithProfileOne) {
    struct Case {
        const char* name;
        std::int64_t profile;
        GameModeSwitches gameModeAfter;
    };
    // Resetting profile 1 returns game mode to default switches; resetting profile 2 leaves the
    // switches fillTwoProfiles set.
    const Case cases[] = {
        {"profile 1", 1, GameModeSwitches{}},
        {"profile 2", 2, GameModeSwitches{true, true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts on a new store. The old core goes first so its file is closed before
        // removal, and the new core opens the store before the transport starts and the keyboard
        // arrives.
        core_.reset();
        std::filesystem::remove(dbPath());
        core_ = std::make_unique<korvelin::KeyboardCore>(host_, kStoreFile);
        core().openStore(DeviceSQLite::kFactoryLanguage);
        core().startTransport(keyboard_.configInterface());
        core().keyboardArrived(keyboard_.configInterface());
        fillTwoProfiles();
        // A profile and light mode 5 are chosen so the reset can be seen moving the light mode
        // back to 3.
        core().selectProfile(c.profile);
        ASSERT_TRUE(store().selectLightMode(c.profile, 5));
        const std::size_t before = downloads().size();

        EXPECT_EQ(maintenance().resetProfile(c.profile), EditResult::done);
        EXPECT_EQ(keysOf(c.profile, 0), 0u);
        // 3 - profile names the other profile (1 gives 2, 2 gives 1), whose disabled key must
        // survive.
        EXPECT_EQ(keysOf(3 - c.profile, 0), 1u);
        EXPECT_EQ(store().getLightModeSelectIndex(c.profile), 3);
        EXPECT_EQ(core().system().gameMode(), c.gameModeAfter);
        // Only a reset of profile 1 reaches the keyboard-wide settings, matching the case's game
        // mode expectation.
        EXPECT_EQ(korvelin::StoreMaintenance::resetTouchesSystemSettings(c.profile), c.profile == 1);
        // The language and the current profile survive even a profile 1 reset.
        EXPECT_EQ(global(setting::kLanguage), "2052");
        EXPECT_EQ(global(setting::kCurrentProfile), std::to_string(c.profile));
        // Nothing is sent: selecting the profile again sends it.
        EXPECT_EQ(downloads().size(), before);
    }
}

TEST_F(StoreMaintenanceTest, AResetOfAProfileTheStoreDoesNotHaveChangesNothing) {
    fillTwoProfiles();
    const auto rows = snapshot();
    const std::size_t before = downloads().size();
    // The store holds profiles 1 and 2 only, so 0, 3 and -1 are each refused and the snapshot
    // stays equal.
    for (const std::int64_t profile : {0, 3, -1}) {
        SCOPED_TRACE(profile);
        EXPECT_EQ(maintenance().resetProfile(profile), EditResult::invalid);
    }
    EXPECT_EQ(snapshot(), rows);
    EXPECT_EQ(downloads().size(), before);
}

TEST_F(StoreMaintenanceTest, ARefusedWriteChangesNothingAndSendsNothing) {
    fillTwoProfiles();
    const auto rows = snapshot();
    const std::size_t before = downloads().size();
    {
        // The reset deletes the profile's rows, then cannot write all of its settings back.
        storetest::RawDb raw(dbPath());
        // A trigger added through a separate connection aborts the insert of one setting, so the
        // reset fails after its deletes.
        raw.exec(
            R"(CREATE TRIGGER "fault" BEFORE INSERT ON "t_configdata" WHEN NEW."key" = 'dpi_group2_rgb')"
            R"( BEGIN SELECT RAISE(ABORT, 'injected'); END)");
        // notStored, together with the later snapshot equal to the first, shows that the deletes
        // made before the failed insert do not persist.
        EXPECT_EQ(maintenance().resetProfile(1), EditResult::notStored);
        // Dropped before the block ends, so the factory restore below meets no trigger.
        raw.exec(R"(DROP TRIGGER "fault")");
    }
    {
        // Refusing to create the light table makes the restore fail partway; the checks below show
        // the store unchanged and still open.
        SqlDenial::Scope denial(SQLITE_CREATE_TABLE, "t_lightdata");
        EXPECT_EQ(maintenance().restoreFactory(), EditResult::notStored);
    }
    EXPECT_EQ(snapshot(), rows);
    EXPECT_EQ(downloads().size(), before);
    EXPECT_EQ(maintenance().fileState(), StoreFileState::open);
}

TEST_F(StoreMaintenanceTest, TheFactoryRestoreEmptiesTheStoreAndItsTablesClearTheKeyboard) {
    fillTwoProfiles();
    ASSERT_NE(store().addKeyProfile(disabledA(1, 1)), 0);
    ASSERT_NE(store().addMacroProfile("M"), 0);
    // A layer 1 key, a macro and two records are added, and the macro and key tables are
    // downloaded, so the keyboard holds things the factory tables must clear.
    ASSERT_TRUE(
        store().saveMacroRecords({1, 0, 0, 0, ""}, {{0, 0, 2, 0, 5, "B"}, {0, 0, 3, 0, 5, "B"}}));
    core().downloadMacroTable();
    core().downloadKeyTable(1, 1);
    ASSERT_EQ(settled().memory().macros->size(), 1u);
    ASSERT_EQ((*settled().memory().keyTable[1])[kKeyIndexA].kind, protocol::kSlotDisabled);
    const std::size_t before = downloads().size();

    // After the restore only profile 1 remains, the key and macro rows are gone, and game mode and
    // language are factory values, yet nothing has been sent.
    EXPECT_EQ(maintenance().restoreFactory(), EditResult::done);
    storetest::RawDb raw(dbPath());
    EXPECT_EQ(raw.rows(R"(SELECT * FROM "t_profile")"),
              std::vector<std::string>{"1|Configuration File 1"});
    EXPECT_EQ(raw.count("t_keyprofile"), 0);
    EXPECT_EQ(raw.count("t_macro_data"), 0);
    EXPECT_EQ(core().system().gameMode(), GameModeSwitches{});
    EXPECT_EQ(core().system().language(), DeviceSQLite::kFactoryLanguage);
    EXPECT_EQ(downloads().size(), before);  // the restore alone sends nothing

    // The factory tables are sent in a separate step: the now empty macro table, then the fn key
    // table, whose slot A goes from disabled back to empty.
    maintenance().downloadFactoryTables();
    const auto all = downloads();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
              (std::vector<std::string>{"macros", "keys fn"}));
    ASSERT_TRUE(keyboard_.memory().macros.has_value());
    EXPECT_TRUE(keyboard_.memory().macros->empty());
    EXPECT_EQ((*keyboard_.memory().keyTable[1])[kKeyIndexA].kind, protocol::kSlotEmpty);
}

TEST_F(StoreMaintenanceTest, AnUnusableFileIsMovedAsideAndANewStoreOpens) {
    // 3000 bytes of text plus a line: a file the store cannot read as a database.
    const std::string unusable = std::string(3000, 'x') + "\nnot a database\n";
    core_.reset();
    storetest::writeFile(dbPath(), unusable);
    core_ = std::make_unique<korvelin::KeyboardCore>(host_, kStoreFile);
    // Before openStore the core knows no file: it has no state, an empty path and nothing to move.
    EXPECT_EQ(maintenance().fileState(), StoreFileState::none);
    EXPECT_EQ(maintenance().filePath(), "");
    EXPECT_EQ(maintenance().moveUnusableFileAside(), std::nullopt);
    core().openStore(DeviceSQLite::kFactoryLanguage);
    ASSERT_EQ(maintenance().fileState(), StoreFileState::unusable);
    EXPECT_EQ(maintenance().filePath(), dbPath().string());
    // Nothing to reset or restore without an open store.
    EXPECT_EQ(maintenance().resetProfile(1), EditResult::notStored);
    EXPECT_EQ(maintenance().restoreFactory(), EditResult::notStored);

    const auto when = std::chrono::system_clock::now();
    // Moving with a given time returns the new path; the content is kept byte for byte and the
    // store's path is left free.
    const std::optional<std::string> moved = maintenance().moveUnusableFileAside(when);
    ASSERT_TRUE(moved.has_value());
    EXPECT_TRUE(
        std::filesystem::path(*moved).filename().string().starts_with("device_keyboard_81k_v2.2"));
    EXPECT_EQ(storetest::readFile(*moved), unusable);
    EXPECT_FALSE(std::filesystem::exists(dbPath()));

    // A new store opens at the freed path. Once it is open, moving aside is refused and the moved
    // file stays untouched.
    core().openStore(DeviceSQLite::kFactoryLanguage);
    EXPECT_EQ(maintenance().fileState(), StoreFileState::open);
    EXPECT_EQ(maintenance().moveUnusableFileAside(), std::nullopt);  // an open store stays
    EXPECT_TRUE(std::filesystem::exists(dbPath()));
    EXPECT_EQ(storetest::readFile(*moved), unusable);
}

TEST_F(StoreMaintenanceTest, AFileThatCouldNotBeOpenedForAnotherReasonIsNotMoved) {
    core_.reset();
    std::filesystem::remove(dbPath());
    // A folder at the store's path makes opening fail for a reason other than the content, so the
    // state is notOpened and nothing is moved.
    std::filesystem::create_directories(dbPath());  // a folder where the file belongs
    core_ = std::make_unique<korvelin::KeyboardCore>(host_, kStoreFile);
    core().openStore(DeviceSQLite::kFactoryLanguage);
    EXPECT_EQ(maintenance().fileState(), StoreFileState::notOpened);
    EXPECT_EQ(maintenance().moveUnusableFileAside(), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_directory(dbPath()));
    std::vector<std::filesystem::path> files;
    // Lists the db folder to show that no moved copy or new file appeared beside the folder.
    for (const auto& entry : std::filesystem::directory_iterator(dbPath().parent_path())) {
        files.push_back(entry.path());
    }
    EXPECT_EQ(files, std::vector<std::filesystem::path>{dbPath()});
}

}  // namespace
