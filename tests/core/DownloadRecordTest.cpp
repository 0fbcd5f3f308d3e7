// The store's records of unfinished downloads around an edit: written in the edit's own commit,
// cleared only once the downloads went through and nothing of their image waits, so that a run
// ending at any point leaves every download the keyboard may lack recorded.

#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CoreFixture.h"
#include "SQLite/SettingKeys.h"
#include "StoreContents.h"

using korvelin::EditResult;

namespace {

constexpr DownloadRecord kLighting{DownloadKind::LightMode, 0};

class DownloadRecordTest : public coretest::CoreTest {
protected:
    // Makes every write of the records fail while it is set (a trigger, added and dropped
    // through a connection of its own).
    void refuseRecords(bool refuse) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store().filePath().c_str(), &db), SQLITE_OK);
        const std::string sql =
            refuse
                ? std::string(
                      R"(CREATE TRIGGER "refuse_records" BEFORE INSERT ON "t_configdata" WHEN NEW."key" = ')") +
                      setting::kUnfinishedDownloads + R"(' BEGIN SELECT RAISE(ABORT, 'refused'); END)"
                : R"(DROP TRIGGER "refuse_records")";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    // The records as a run starting now would find them (read through a connection of its own).
    std::vector<DownloadRecord> recordsOnFile() {
        return parseDownloadRecords(DeviceSQLite::peekConfigData(kStoreFile, setting::kSettingsProfile,
                                                                 setting::kUnfinishedDownloads)
                                        .value_or(""));
    }

    // Lets the sender go on and waits until it handed a result back, without taking it.
    void waitForResult() {
        host_.runPosted();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            {
                const std::lock_guard lock(host_.mutex);
                if (!host_.posted.empty()) {
                    return;
                }
            }
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no download result";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    EditResult brighter() {
        korvelin::LightingSettings next =
            *core().lighting().settings(core().lighting().selectedEffect());
        next.brightness = next.brightness == 0 ? 1 : next.brightness - 1;
        return core().lighting().change(next.effect, next);
    }
};

// An edit whose download cannot be recorded is not kept: were it kept, a run ending before the
// download went through would leave the keyboard without it and nothing to send it again.
TEST_F(DownloadRecordTest, AnEditIsKeptOnlyWithTheRecordOfItsDownload) {
    const korvelin::SchemeModel::Added added = core().schemes().add("Scheme");
    ASSERT_EQ(added.result, EditResult::done);
    const std::int64_t scheme = added.id;
    settled();
    keyboard_.clearObservations();

    struct Case {
        const char* name;
        std::function<EditResult()> edit;
    };
    const Case cases[] = {
        {"lighting", [&] { return brighter(); }},
        {"effect", [&] { return core().lighting().selectEffect(5, korvelin::ChosenBy::user); }},
        {"new macro", [&] { return core().macros().add("M").result; }},
        {"fn mode", [&] { return core().system().setFnMode(korvelin::FnMode::toggle); }},
        {"scheme",
         [&] {
             const korvelin::KeyColour red{4, {255, 0, 0}};
             return core().schemes().apply(scheme, std::span(&red, 1));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = coretest::tableContents(store().filePath());
        // No record row yet: the first record inserts it.
        refuseRecords(true);
        EXPECT_EQ(c.edit(), EditResult::notStored);
        refuseRecords(false);
        EXPECT_EQ(coretest::tableContents(store().filePath()), before);
        EXPECT_TRUE(downloads().empty());

        // Once the record can be written, the same edit goes through whole.
        EXPECT_EQ(c.edit(), EditResult::done);
        EXPECT_NE(coretest::tableContents(store().filePath()), before);
        EXPECT_FALSE(downloads().empty());
        EXPECT_TRUE(recordsOnFile().empty());
        keyboard_.clearObservations();
    }
}

// Where a run can end around one edit, and what the next start finds: the record from the
// edit's commit until its download went through and the event that cleared it ran. While a
// group of edits (a slider drag) is open, the record stays until the group ends.
TEST_F(DownloadRecordTest, TheRecordStaysUntilTheDownloadWentThroughAndNoGroupIsOpen) {
    for (const bool grouped : {false, true}) {
        SCOPED_TRACE(grouped ? "in a group" : "alone");
        if (grouped) {
            core().history().beginGroup();
        }
        ASSERT_EQ(brighter(), EditResult::done);
        EXPECT_EQ(recordsOnFile(), std::vector{kLighting});  // committed, not yet sent

        waitForResult();
        EXPECT_EQ(recordsOnFile(), std::vector{kLighting});  // sent, result not yet taken

        host_.runPosted();
        if (grouped) {
            EXPECT_EQ(recordsOnFile(), std::vector{kLighting});
            core().history().endGroup();
            host_.runPosted();
        }
        EXPECT_TRUE(recordsOnFile().empty());
        const auto mode = keyboard_.memory().lightMode;
        ASSERT_TRUE(mode.has_value());
        EXPECT_EQ(mode->brightness,
                  core().lighting().settings(core().lighting().selectedEffect())->brightness);
    }
}

// A download that went through does not clear the record of a newer one of the same image that
// is kept for the keyboard's return.
TEST_F(DownloadRecordTest, AFinishedDownloadLeavesTheRecordOfANewerOneWaiting) {
    core().history().beginGroup();
    ASSERT_EQ(brighter(), EditResult::done);
    waitForResult();
    host_.runPosted();  // went through; its record waits for the group's end

    keyboard_.unplug();
    core().keyboardLeft();
    ASSERT_EQ(brighter(), EditResult::done);  // kept for the return
    core().history().endGroup();
    host_.runPosted();
    EXPECT_EQ(recordsOnFile(), std::vector{kLighting});
    EXPECT_EQ(core().unfinishedDownloads(), std::vector{kLighting});

    keyboard_.clearObservations();
    keyboard_.replug();
    core().keyboardArrived(keyboard_.configInterface());
    core().resendCutDownloads();
    EXPECT_EQ(downloads(), std::vector<std::string>{"lighting"});
    EXPECT_TRUE(recordsOnFile().empty());
}

}  // namespace
