// Multi-row changes are all-or-nothing: a statement that fails part way (made to fail by a
// trigger that aborts it) leaves every table exactly as it was and gives the failure result.

#include <functional>
#include <ostream>

#include "StoreFixture.h"

namespace storetest {
namespace {

// All ten store tables. The snapshot reads every one, so a leftover change anywhere is caught.
const char* const kAllTables[] = {
    "t_profile",           "t_configdata", "t_lightdata",  "t_keyrgb",     "t_userlight_data",
    "t_userlight_leddata", "t_triggerkey", "t_keyprofile", "t_macro_data", "t_macrorecord"};

// An operation, a trigger that makes it fail part way, and the result and output expected from it.
struct FaultCase {
    const char* name;
    const char* trigger;  // body of CREATE TRIGGER "fault" ...
    // Runs the operation on the fixture's store; bool results are widened to int64_t so every case
    // fits one type.
    std::function<int64_t(DeviceSQLite&)> action;
    int64_t result;
    // Only resetProfile and initDBdata print, reporting the trigger's 'injected' message; the
    // other operations fail silently.
    const char* output;
};

// Shown in test listings by its name; the default printer would dump the object's bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// Each WHEN condition picks a row in the middle of an operation's writes, so earlier rows are
// already written when the abort comes. The unchanged snapshot then shows they were rolled back.
const FaultCase kFaults[] = {
    {"LightingFillStoppedAtAnEffect",
     R"(BEFORE INSERT ON "t_lightdata" WHEN NEW."mode" = 15 BEGIN SELECT RAISE(ABORT, 'injected'); END)",
     [](DeviceSQLite& s) { return int64_t{s.writeLightProfile(3)}; }, 0, ""},
    {"LightingFillStoppedAtASetting",
     R"(BEFORE INSERT ON "t_configdata" WHEN NEW."key" = 'dpi_group5_rgb' BEGIN SELECT RAISE(ABORT, 'injected'); END)",
     [](DeviceSQLite& s) { return int64_t{s.writeLightProfile(3)}; }, 0, ""},
    {"ProfileSettingsStopped",
     R"(BEFORE INSERT ON "t_configdata" WHEN NEW."key" = 'dpi_index' BEGIN SELECT RAISE(ABORT, 'injected'); END)",
     [](DeviceSQLite& s) { return int64_t{s.writeConfigInfo(3)}; }, 0, ""},
    {"ResetStoppedAtTheGlobalSettings",
     R"(BEFORE INSERT ON "t_configdata" WHEN NEW."key" = 'fnlayer' BEGIN SELECT RAISE(ABORT, 'injected'); END)",
     [](DeviceSQLite& s) { return int64_t{s.resetProfile(1)}; }, 0, "resetProfile  fail injected\n"},
    {"ResetStoppedAtTheEffectSelection",
     R"(BEFORE UPDATE OF "status" ON "t_lightdata" WHEN NEW."status" = 1 BEGIN SELECT RAISE(ABORT, 'injected'); END)",
     [](DeviceSQLite& s) { return int64_t{s.resetProfile(2)}; }, 0, "resetProfile  fail injected\n"},
    {"ResetStoppedAtTheProfileSettings",
     R"(BEFORE INSERT ON "t_configdata" WHEN NEW."key" = 'dpi_group2_rgb' BEGIN SELECT RAISE(ABORT, 'injected'); END)",
     [](DeviceSQLite& s) { return int64_t{s.resetProfile(1)}; }, 0, "resetProfile  fail injected\n"},
    {"FactoryFillStopped",
     R"(BEFORE INSERT ON "t_configdata" WHEN NEW."key" = 'sleeplight' BEGIN SELECT RAISE(ABORT, 'injected'); END)",
     [](DeviceSQLite& s) { return int64_t{s.initDBdata(1)}; }, 0, "insertRow  fail injected\n"},
    {"EffectSelectionStopped",
     R"(BEFORE UPDATE OF "status" ON "t_lightdata" WHEN NEW."status" = 1 BEGIN SELECT RAISE(ABORT, 'injected'); END)",
     [](DeviceSQLite& s) { return int64_t{s.selectLightMode(1, 4)}; }, 0, ""},
    {"ProfileDeletionStopped",
     R"(BEFORE DELETE ON "t_lightdata" BEGIN SELECT RAISE(ABORT, 'injected'); END)",
     [](DeviceSQLite& s) { return int64_t{s.deleteProfile(2)}; }, 0, ""},
    {"MacroDeletionStopped",
     R"(BEFORE DELETE ON "t_keyprofile" BEGIN SELECT RAISE(ABORT, 'injected'); END)",
     [](DeviceSQLite& s) { return int64_t{s.deleteMacroProfile(1)}; }, 0, ""},
    {"MacroSaveStopped",
     R"(BEFORE INSERT ON "t_macrorecord" WHEN NEW."record_index" = 2 BEGIN SELECT RAISE(ABORT, 'injected'); END)",
     [](DeviceSQLite& s) {
         // Three events, so the abort on record_index 2 falls among several inserted rows.
         const std::vector<RecordInfo> events{
             {0, 0, 2, 0, 4, "A"}, {0, 0, 1, 0, 20, "20"}, {0, 0, 3, 0, 4, "A"}};
         return int64_t{s.saveMacroRecords({1, 0, 2, 40, ""}, events)};
     },
     0, ""},
    {"MacroSettingsStoppedAfterTheEvents",
     R"(BEFORE UPDATE ON "t_macro_data" BEGIN SELECT RAISE(ABORT, 'injected'); END)",
     [](DeviceSQLite& s) {
         // With no events the call still reaches the macro settings update, which the trigger
         // stops. The macro's earlier event and settings must still be as SetUp left them.
         return int64_t{s.saveMacroRecords({1, 0, 1, 0, ""}, {})};
     },
     0, ""},
    {"SchemeDeletionStopped",
     R"(BEFORE DELETE ON "t_userlight_leddata" BEGIN SELECT RAISE(ABORT, 'injected'); END)",
     [](DeviceSQLite& s) { return int64_t{s.deleteUserLight(1)}; }, 0, ""},
    {"KeyReplacementStopped",
     R"(BEFORE INSERT ON "t_keyprofile" BEGIN SELECT RAISE(ABORT, 'injected'); END)",
     [](DeviceSQLite& s) {
         // SetUp already assigned this key, so the old row has to give way; the trigger blocks the
         // insert of the new one.
         return s.addKeyProfile({0, 0, 1, 4, 3, 9, 0, 0, "new"});
     },
     0, ""},
    {"KeyRemovalStopped",
     R"(BEFORE DELETE ON "t_keyprofile" BEGIN SELECT RAISE(ABORT, 'injected'); END)",
     [](DeviceSQLite& s) {
         // A removal of the key assigned in SetUp, blocked at the delete.
         return s.addKeyProfile({0, 0, 1, 4, 4, 0, 0, 0, ""});
     },
     0, ""},
    {"KeyColoursStoppedPartWay",
     R"(BEFORE INSERT ON "t_userlight_leddata" WHEN NEW."key_value" = 6 BEGIN SELECT RAISE(ABORT, 'injected'); END)",
     [](DeviceSQLite& s) {
         // Three colours; the abort at key 6 comes after the first two rows were inserted.
         const std::vector<UserLightLEDData> colours{
             {0, 1, 4, 0x00FF00}, {0, 1, 5, 0x0000FF}, {0, 1, 6, 0xFFFFFF}};
         return int64_t{s.saveUserLightLEDData(colours)};
     },
     0, ""},
    {"KeyColourReplacementStopped",
     R"(BEFORE INSERT ON "t_userlight_leddata" BEGIN SELECT RAISE(ABORT, 'injected'); END)",
     [](DeviceSQLite& s) {
         // The colour SetUp stored for key 4 is replaced; the insert of the new one is blocked.
         return s.addUserLightLEDData({0, 1, 4, 0x00FF00});
     },
     0, ""},
    {"DownloadRecordsStopped",
     R"(BEFORE UPDATE ON "t_configdata" WHEN NEW."key" = 'unfinished_downloads' BEGIN SELECT RAISE(ABORT, 'injected'); END)",
     [](DeviceSQLite& s) {
         const DownloadRecord lighting{DownloadKind::LightMode, 0};
         const DownloadRecord macros{DownloadKind::MacroTable, 0};
         // Finishes the lighting download recorded in SetUp and starts the macro table in one
         // update, which the trigger blocks.
         return int64_t{s.recordDownloads(std::span(&lighting, 1), std::span(&macros, 1))};
     },
     0, ""},
};

// A store filled with rows that every faulting operation touches, plus a snapshot of all tables.
class FaultTest : public StoreTest, public ::testing::WithParamInterface<FaultCase> {
protected:
    // A store with rows in every table the operations touch.
    void SetUp() override {
        // The base SetUp runs first, since open() depends on what it prepares.
        StoreTest::SetUp();
        store_ = open();
        ASSERT_TRUE(store_->writeLightProfile(1));
        ASSERT_EQ(store_->addProfile("Second"), 2);
        ASSERT_TRUE(store_->writeLightProfile(2));
        ASSERT_TRUE(store_->updateConfigData(1, "language", "2052"));
        ASSERT_TRUE(store_->recordDownloadStarted({DownloadKind::LightMode, 0}));
        // This is the store's first macro, so it must get id 1; the later cases refer to macro 1
        // by that id.
        ASSERT_EQ(store_->addMacroProfile("M"), 1);
        ASSERT_TRUE(store_->saveMacroRecords({1, 0, 0, 0, ""}, {{0, 0, 2, 0, 5, "B"}}));
        ASSERT_NE(store_->addKeyProfile({0, 0, 1, 4, 4, 1, 1, 1, "M"}), 0);
        ASSERT_NE(store_->addKeyProfile({0, 1, 2, 5, 3, 6, 0, 0, "C"}), 0);
        // This is the first user light, so it must get id 1; the colour and deletion cases refer
        // to it.
        ASSERT_EQ(store_->addUserLight(1, "User light 1"), 1);
        ASSERT_NE(store_->addUserLightLEDData({0, 1, 4, 0xFF0000}), 0);
        // For the factory-fill case, profiles and settings are emptied so initDBdata's inserts
        // actually run and reach the row the trigger stops.
        if (std::string(GetParam().name) == "FactoryFillStopped") {
            raw().exec(R"(DELETE FROM "t_profile"; DELETE FROM "t_configdata")");
        }
    }

    std::vector<std::string> snapshot() {
        std::vector<std::string> all;
        for (const char* table : kAllTables) {
            // Each row is prefixed with its table name, so equal rows in different tables cannot
            // be confused.
            for (const std::string& row : raw().rows(std::string("SELECT * FROM \"") + table + "\"")) {
                all.push_back(std::string(table) + ": " + row);
            }
        }
        return all;
    }

    std::unique_ptr<DeviceSQLite> store_;
};

TEST_P(FaultTest, FailedStepUndoesTheWholeOperation) {
    const FaultCase& c = GetParam();
    // The trigger is created after SetUp, so only the operation under test meets it.
    raw().exec(std::string(R"(CREATE TRIGGER "fault" )") + c.trigger);
    // The snapshot is taken with the trigger in place, right before the action runs.
    const auto before = snapshot();

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(c.action(*store_), c.result);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.output);
    EXPECT_EQ(snapshot(), before);

    // The store keeps working once the fault is gone.
    raw().exec(R"(DROP TRIGGER "fault")");
    // Succeeding after the trigger is dropped shows the failed operation left no open transaction
    // behind.
    EXPECT_NE(store_->addProfile("After"), 0);
}

// Instances are named after each case's name, which must be unique.
INSTANTIATE_TEST_SUITE_P(Store, FaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace storetest
