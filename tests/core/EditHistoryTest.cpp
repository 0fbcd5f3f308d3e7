// Taking edits back and making them again through the core's history: every kind of step
// undone and redone with the store compared table by table and the keyboard's decoded state,
// grouping, the limit, the clearing by a factory restore, the redo steps a new edit drops, and
// a long random run of edits across the models undone and redone whole.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Catalogue/CustomKeyCodeMap.h"
#include "CoreFixture.h"
#include "SQLite/SettingKeys.h"

namespace {

using korvelin::EditKind;
using korvelin::EditName;
using korvelin::EditResult;
using korvelin::KeyAssignment;
using korvelin::KeyLayer;

// Every row of every table, by table, as text.
using StoreImage = std::map<std::string, std::vector<std::string>>;

// Reads the store read-only into a map from table name to rows. Tables come from sqlite_master,
// and each table's rows come in rowid order, so two stores with the same contents give equal
// images. Each row is its columns' text with a "|" after each column, and SQL NULL becomes
// "<null>". For example, a row (1, 'Work', NULL) becomes "1|Work|<null>|".
StoreImage storeImage(const std::string& path) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    StoreImage image;
    std::vector<std::string> tables;
    sqlite3_stmt* list = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1,
                       &list, nullptr);
    while (sqlite3_step(list) == SQLITE_ROW) {
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
    }
    sqlite3_finalize(list);
    for (const std::string& table : tables) {
        sqlite3_stmt* rows = nullptr;
        // The name is double-quoted so that a table named like an SQL keyword still reads.
        // Ordering by rowid keeps equal contents in equal order, so the vectors can be compared
        // element by element.
        sqlite3_prepare_v2(db, ("SELECT * FROM \"" + table + "\" ORDER BY rowid").c_str(), -1, &rows,
                           nullptr);
        // Taking the entry before the first row means an empty table is still in the image, so
        // expectSame's size check counts it.
        auto& out = image[table];
        while (sqlite3_step(rows) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(rows); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(rows, i));
                // sqlite3_column_text gives a null pointer for SQL NULL, and "<null>" tells that
                // apart from an empty string. The "|" after every column keeps "ab","c" different
                // from "a","bc".
                row += (text != nullptr ? std::string(text) : std::string("<null>")) + "|";
            }
            out.push_back(row);
        }
        sqlite3_finalize(rows);
    }
    sqlite3_close(db);
    return image;
}

// What the keyboard holds and shows, decoded.
struct KeyboardState {
    // Filled from the keyboard memory's key table 0 (this one) and 1 (fn). Each is nullopt while
    // the keyboard holds no table for that layer.
    std::optional<vkb::KeyTable> top;
    std::optional<vkb::KeyTable> fn;
    std::optional<std::vector<vkb::DecodedMacro>> macros;
    std::optional<vkb::SystemSettingsValues> system;
    std::optional<vkb::LightModeValues> lighting;
    // keyboardState sets this only when the applied light mode shows user lighting. Otherwise it
    // stays nullopt, so colours that are stored but not shown never make two states differ.
    std::optional<vkb::KeyColours> colours;  // while it shows the per-key colours

    // The defaulted comparison checks all six members at once. expectSame also compares them one
    // by one, so a failure names the part that differs.
    bool operator==(const KeyboardState&) const = default;
};

// gtest calls this to print a KeyboardState in a failed assertion. It prints only whether the
// tables are there, the macro count and the light mode (-1 when none), which keeps failure
// messages short.
void PrintTo(const KeyboardState& state, std::ostream* os) {
    *os << "{top " << state.top.has_value() << ", fn " << state.fn.has_value() << ", macros "
        << (state.macros ? state.macros->size() : 0) << ", lighting mode "
        << (state.lighting ? state.lighting->mode : -1) << "}";
}

// An assignment of a keyboard function to a key on one layer, labelled by its value. For example,
// value 5 gives the text "k5".
KeyAssignment keyFunction(std::int64_t key, KeyLayer layer, std::int64_t value) {
    KeyAssignment a;
    a.keyCode = key;
    a.layer = layer;
    a.kind = MacroType::keyboardFunction;
    a.value = value;
    a.text = "k" + std::to_string(value);
    return a;
}

// An assignment that plays macro id `macro` once when the key is used.
KeyAssignment playMacro(std::int64_t key, KeyLayer layer, std::int64_t macro) {
    KeyAssignment a;
    a.keyCode = key;
    a.layer = layer;
    a.kind = MacroType::macro;
    a.value = macro;
    a.playMode = kPlayModeOnce;
    a.text = "m";
    return a;
}

// One macro event each for pressing and for releasing the key with this usage, labelled "p" and
// "r".
korvelin::MacroEvent press(std::int64_t usage) {
    return {korvelin::MacroEventKind::keyPress, usage, "p"};
}
korvelin::MacroEvent release(std::int64_t usage) {
    return {korvelin::MacroEventKind::keyRelease, usage, "r"};
}

// The profile every test edits and selects. The two key codes also serve as usage values in macro
// events.
constexpr std::int64_t kProfile = 1;
constexpr std::int64_t kKeyA = 4;
constexpr std::int64_t kKeyB = 5;

class EditHistoryTest : public coretest::CoreTest {
protected:
    // The keyboard first gets the whole store, and then the history is cleared, so the writes made
    // during setup never show as a step to undo.
    void SetUp() override {
        CoreTest::SetUp();
        sendEverything();
        history().clear();
    }

    // The keyboard gets everything the current profile has, as the store holds it now.
    void sendEverything() {
        // Both layers are sent. The layer's enum value is passed as a number because
        // downloadKeyTable takes an int64.
        for (const auto layer : {KeyLayer::top, KeyLayer::fn}) {
            core().downloadKeyTable(core().currentProfile(), static_cast<std::int64_t>(layer));
        }
        core().downloadMacroTable();
        core().downloadSystemSettings();
        core().forgetLastLighting();
        core().sendActiveLighting();
        // Lets the downloads queued above run to their end, so that the keyboard holds the store's
        // state before a test starts.
        settled();
    }

    korvelin::EditHistory& history() { return core().history(); }

    // Lets the event end, its step with it.
    void endEvent() { host_.runPosted(); }

    StoreImage image() {
        // Settles first, so the image is read only after the work the edit queued has run.
        settled();
        return storeImage(store().filePath());
    }

    KeyboardState keyboardState() {
        const vkb::KeyboardMemory memory = settled().memory();
        // Key table 0 is the top layer and 1 is the Fn layer. Colours start out absent and are
        // added below only while user lighting is shown.
        KeyboardState state{memory.keyTable[0],    memory.keyTable[1],      memory.macros,
                            memory.systemSettings, memory.appliedLightMode, std::nullopt};
        if (state.lighting && state.lighting->userLighting()) {
            state.colours = memory.keyColours;
        }
        return state;
    }

    struct Snapshot {
        StoreImage store;
        KeyboardState keyboard;
    };
    Snapshot snapshot() { return {image(), keyboardState()}; }

    // Each expected table is looked up with at(), which throws when the table is gone, and gtest
    // reports that as a failure. The size check then catches tables that were added. The whole
    // keyboard state is compared first, then each member, so a mismatch names the part that
    // differs even though PrintTo prints only a summary.
    void expectSame(const Snapshot& expected, const std::string& when) {
        const Snapshot now = snapshot();
        for (const auto& [table, rows] : expected.store) {
            EXPECT_EQ(now.store.at(table), rows) << when << ": table " << table;
        }
        EXPECT_EQ(now.store.size(), expected.store.size()) << when;
        EXPECT_EQ(now.keyboard, expected.keyboard) << when;
        EXPECT_EQ(now.keyboard.top, expected.keyboard.top) << when;
        EXPECT_EQ(now.keyboard.fn, expected.keyboard.fn) << when;
        EXPECT_EQ(now.keyboard.macros, expected.keyboard.macros) << when;
        EXPECT_EQ(now.keyboard.system, expected.keyboard.system) << when;
        EXPECT_EQ(now.keyboard.lighting, expected.keyboard.lighting) << when;
        EXPECT_EQ(now.keyboard.colours, expected.keyboard.colours) << when;
    }
};

// One kind of step: how to get there from the fixture's store, and the step itself.
struct StepCase {
    const char* what;
    // Runs before the history is cleared, so what it builds is part of the starting snapshot and
    // not part of the step.
    std::function<void(korvelin::KeyboardCore&)> prepare;
    std::function<EditResult(korvelin::KeyboardCore&)> edit;
    // The name undoName and redoName must report for the step the edit makes.
    EditName name;
};

// Adds a macro and records a press and release of kKeyA in it, so the macro has events. It uses
// EXPECT rather than ASSERT because gtest's fatal assertions need a function that returns void.
std::int64_t addMacro(korvelin::KeyboardCore& core, const std::string& name) {
    const korvelin::MacroAdded added = core.macros().add(name);
    EXPECT_EQ(added.result, EditResult::done);
    EXPECT_EQ(core.macros().saveEvents(added.id, {}, {press(kKeyA), release(kKeyA)}), EditResult::done);
    return added.id;
}

// These helpers assume the list holds at least one entry. They pick the first macro, the last
// profile and the first scheme.
std::int64_t firstMacro(korvelin::KeyboardCore& core) { return core.macros().list().front().id; }
std::int64_t lastProfile(korvelin::KeyboardCore& core) { return core.profiles().list().back().id; }
std::int64_t firstScheme(korvelin::KeyboardCore& core) { return core.schemes().list().front().id; }

// For each kind of edit: start from the factory store, prepare, send everything, and clear the
// history. Then make the edit once and expect exactly one step with the right name. Undo must
// restore the store and the keyboard exactly, and redo must bring back the state after the edit.
TEST_F(EditHistoryTest, EachKindOfStepIsUndoneAndRedoneExactly) {
    using Core = korvelin::KeyboardCore;
    // Preparation for the cases that start from the factory store as it is.
    const auto none = [](Core&) {};
    const std::vector<StepCase> cases = {
        {"key on the top layer",
         none,
         [](Core& c) { return c.keys().assign(kProfile, keyFunction(kKeyA, KeyLayer::top, kKeyB)); },
         {EditKind::keyAssignment, ""}},
        {"key on the Fn layer",
         none,
         [](Core& c) { return c.keys().assign(kProfile, keyFunction(kKeyB, KeyLayer::fn, kKeyA)); },
         {EditKind::keyAssignment, ""}},
        {"add profile",
         none,
         [](Core& c) { return c.profiles().add("Work").result; },
         {EditKind::addProfile, "Work"}},
        {"rename profile",
         none,
         [](Core& c) { return c.profiles().rename(kProfile, "Home"); },
         {EditKind::renameProfile, "Home"}},
        {"delete another profile",
         [](Core& c) {
             // The spare profile gets a key of its own, so deleting it also removes key rows that
             // the undo must bring back.
             const auto id = c.profiles().add("Spare").id;
             ASSERT_EQ(c.keys().assign(id, keyFunction(kKeyA, KeyLayer::top, kKeyB)), EditResult::done);
         },
         [](Core& c) { return c.profiles().remove(lastProfile(c)); },
         {EditKind::deleteProfile, "Spare"}},
        {"reset profile",
         [](Core& c) {
             // Changes a Fn-layer key and game mode, so the reset has stored changes to take back.
             ASSERT_EQ(c.keys().assign(kProfile, keyFunction(kKeyA, KeyLayer::fn, kKeyB)),
                       EditResult::done);
             ASSERT_EQ(c.system().setGameMode(true), EditResult::done);
         },
         [](Core& c) {
             // As the window does: the profile is selected again, which sends it.
             const EditResult result = c.maintenance().resetProfile(kProfile);
             // These sends put the reset profile on the keyboard within the edit's own event, so
             // the snapshot after the edit matches the store.
             c.keys().download(kProfile, KeyLayer::top);
             c.keys().download(kProfile, KeyLayer::fn);
             c.system().download();
             c.forgetLastLighting();
             c.sendActiveLighting();
             return result;
         },
         {EditKind::resetProfile, "Configuration File 1"}},
        {"add macro",
         none,
         [](Core& c) { return c.macros().add("Copy").result; },
         {EditKind::addMacro, "Copy"}},
        {"rename macro",
         [](Core& c) { addMacro(c, "Copy"); },
         [](Core& c) { return c.macros().rename(firstMacro(c), "Paste"); },
         {EditKind::renameMacro, "Paste"}},
        {"record macro",
         [](Core& c) { addMacro(c, "Copy"); },
         [](Core& c) {
             // Replaces the two events recorded by addMacro with three.
             return c.macros().saveEvents(firstMacro(c), {},
                                          {press(kKeyB), release(kKeyB), press(kKeyA)});
         },
         {EditKind::editMacro, "Copy"}},
        {"delete macro with the keys that play it",
         [](Core& c) {
             // Three macros, so the one deleted ("Copy", list()[1]) sits in the middle. The
             // top-layer key plays it, and the Fn-layer key plays "Last", which stays.
             addMacro(c, "First");
             const auto id = addMacro(c, "Copy");
             addMacro(c, "Last");
             ASSERT_EQ(c.keys().assign(kProfile, playMacro(kKeyA, KeyLayer::top, id)), EditResult::done);
             ASSERT_EQ(
                 c.keys().assign(kProfile, playMacro(kKeyB, KeyLayer::fn, c.macros().list().back().id)),
                 EditResult::done);
         },
         [](Core& c) { return c.macros().remove(c.macros().list()[1].id); },
         {EditKind::deleteMacro, "Copy"}},
        {"lighting effect",
         none,
         [](Core& c) {
             // Copies effect 3's settings and changes only their brightness.
             auto settings = *c.lighting().settings(3);
             settings.brightness = 2;
             return c.lighting().change(3, settings);
         },
         {EditKind::lighting, ""}},
        {"select effect",
         none,
         [](Core& c) { return c.lighting().selectEffect(5, korvelin::ChosenBy::user); },
         {EditKind::lighting, ""}},
        {"add scheme",
         none,
         [](Core& c) { return c.schemes().add("Sunset").result; },
         {EditKind::addScheme, "Sunset"}},
        {"apply scheme",
         [](Core& c) { ASSERT_EQ(c.schemes().add("Sunset").result, EditResult::done); },
         [](Core& c) {
             // The array is passed to apply as a span of both colours.
             const korvelin::KeyColour colours[] = {{kKeyA, {255, 0, 0}}, {kKeyB, {0, 0, 255}}};
             return c.schemes().apply(firstScheme(c), colours);
         },
         {EditKind::applyScheme, "Sunset"}},
        {"reset scheme",
         [](Core& c) {
             ASSERT_EQ(c.schemes().add("Sunset").result, EditResult::done);
             const korvelin::KeyColour colours[] = {{kKeyA, {255, 0, 0}}};
             ASSERT_EQ(c.schemes().apply(firstScheme(c), colours), EditResult::done);
         },
         [](Core& c) { return c.schemes().reset(firstScheme(c)); },
         {EditKind::resetScheme, "Sunset"}},
        {"delete the scheme shown",
         [](Core& c) {
             ASSERT_EQ(c.schemes().add("Sunset").result, EditResult::done);
             const korvelin::KeyColour colours[] = {{kKeyA, {0, 255, 0}}};
             ASSERT_EQ(c.schemes().apply(firstScheme(c), colours), EditResult::done);
         },
         [](Core& c) {
             // The window then shows the lighting the profile ends on.
             const EditResult result = c.schemes().remove(firstScheme(c));
             c.forgetLastLighting();
             c.sendActiveLighting();
             return result;
         },
         {EditKind::deleteScheme, "Sunset"}},
        {"game mode",
         none,
         [](Core& c) { return c.system().setGameMode(true); },
         {EditKind::settings, ""}},
        {"Fn mode",
         none,
         [](Core& c) { return c.system().setFnMode(korvelin::FnMode::toggle); },
         {EditKind::settings, ""}},
    };
    for (const StepCase& step : cases) {
        SCOPED_TRACE(step.what);
        // Each case on the factory store with the keyboard holding it.
        ASSERT_EQ(core().maintenance().restoreFactory(), EditResult::done);
        core().selectProfile(kProfile);
        step.prepare(core());
        for (const auto layer : {KeyLayer::top, KeyLayer::fn}) {
            core().downloadKeyTable(kProfile, static_cast<std::int64_t>(layer));
        }
        core().downloadMacroTable();
        core().downloadSystemSettings();
        core().forgetLastLighting();
        core().sendActiveLighting();
        // Ends the event holding the preparation and the sends, so that clearing the history
        // leaves nothing of them.
        endEvent();
        history().clear();
        const Snapshot before = snapshot();

        ASSERT_EQ(step.edit(core()), EditResult::done);
        endEvent();
        const Snapshot after = snapshot();
        // The edit and any sends inside its event must make exactly one step.
        ASSERT_EQ(history().undoCount(), 1U);
        EXPECT_EQ(history().undoName(), step.name);

        ASSERT_EQ(history().undo(), EditResult::done);
        expectSame(before, "undone");
        // After undoing the only step nothing is left to undo, and the step moves to the redo side
        // under the same name.
        EXPECT_FALSE(history().canUndo());
        EXPECT_EQ(history().redoName(), step.name);

        ASSERT_EQ(history().redo(), EditResult::done);
        expectSame(after, "redone");
        EXPECT_EQ(history().undoName(), step.name);
    }
}

// The two assignments share one event and so make one step. The drag then spans five events but
// closes as a single second step.
TEST_F(EditHistoryTest, OneEventIsOneStepAndAGroupJoinsEvents) {
    ASSERT_EQ(core().keys().assign(kProfile, keyFunction(kKeyA, KeyLayer::top, kKeyB)),
              EditResult::done);
    ASSERT_EQ(core().keys().assign(kProfile, keyFunction(kKeyB, KeyLayer::top, kKeyA)),
              EditResult::done);
    endEvent();
    EXPECT_EQ(history().undoCount(), 1U);

    // A slider drag: many events between press and release.
    const Snapshot beforeDrag = snapshot();
    history().beginGroup();
    for (int level = 1; level <= 5; ++level) {
        auto settings = *core().lighting().settings(3);
        settings.brightness = level;
        ASSERT_EQ(core().lighting().change(3, settings), EditResult::done);
        endEvent();
    }
    // While the group is open, its events do not add a step.
    EXPECT_EQ(history().undoCount(), 1U) << "the drag is not over";
    history().endGroup();
    // Ending the group closes its step without another endEvent.
    EXPECT_EQ(history().undoCount(), 2U);
    ASSERT_EQ(history().undo(), EditResult::done);
    expectSame(beforeDrag, "drag undone");
}

// Changes that leave every row as they found it (a colour picked and put back) make no step,
// in one event or over a group; a row put back beside another change does not hide that change.
TEST_F(EditHistoryTest, ChangesPutBackMakeNoStep) {
    constexpr std::int64_t kMode = 3;
    // Changes only the brightness of effect 3 and fails the test if the change is refused.
    const auto setBrightness = [this](int level) {
        auto settings = *core().lighting().settings(kMode);
        settings.brightness = level;
        ASSERT_EQ(core().lighting().change(kMode, settings), EditResult::done);
    };
    const int start = core().lighting().settings(kMode)->brightness;
    // A level different from the starting one. For example, start 4 gives other 0 and the levels
    // 0, 2, 4. Start 0 gives other 1 and the levels 1, 3, 0.
    const int other = start == 0 ? 1 : 0;
    // The first change of an effect also stores which effect is active: not put back.
    setBrightness(start);
    struct Case {
        const char* what;
        bool grouped;
        bool alsoRename;
    };
    const Case cases[] = {
        {"in one event", false, false},
        {"over a group of events", true, false},
        {"beside a rename", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with an empty history, so canUndo reflects only that case.
        history().clear();
        const Snapshot before = snapshot();
        if (c.grouped) {
            history().beginGroup();
        }
        for (const int level : {other, other + 2, start}) {
            setBrightness(level);
            // In the grouped case each level is its own event, so the put-back spans several
            // events inside the group.
            if (c.grouped) {
                endEvent();
            }
        }
        if (c.alsoRename) {
            ASSERT_EQ(core().profiles().rename(kProfile, "Home"), EditResult::done);
        }
        if (c.grouped) {
            history().endGroup();
        }
        // Closes the last open event, so any step the case makes is counted before the checks.
        endEvent();
        // Without the rename, the brightness returned to its start makes no step, and the store
        // and keyboard equal the snapshot.
        if (!c.alsoRename) {
            EXPECT_FALSE(history().canUndo());
            expectSame(before, "put back");
            continue;
        }
        // Only the rename names the step. Undoing it returns everything, the brightness included,
        // to the snapshot.
        EXPECT_EQ(history().undoName(), (EditName{EditKind::renameProfile, "Home"}));
        ASSERT_EQ(history().undo(), EditResult::done);
        expectSame(before, "undone");
    }
}

// Checks three writes: an assignment to key code 0 refused as invalid, a language setting and a
// profile selection. None of them leaves a step.
TEST_F(EditHistoryTest, RefusedAndBookkeepingWritesMakeNoStep) {
    EXPECT_EQ(core().keys().assign(kProfile, keyFunction(0, KeyLayer::top, kKeyB)), EditResult::invalid);
    ASSERT_EQ(core().system().setLanguage(2052), EditResult::done);
    core().selectProfile(kProfile);
    endEvent();
    EXPECT_FALSE(history().canUndo());
}

// Undoing "Two" makes it redoable. Adding "Three" then drops it, so redo has nothing left and
// returns invalid.
TEST_F(EditHistoryTest, ANewEditDropsTheStepsUndone) {
    ASSERT_EQ(core().macros().add("One").result, EditResult::done);
    endEvent();
    ASSERT_EQ(core().macros().add("Two").result, EditResult::done);
    endEvent();
    ASSERT_EQ(history().undo(), EditResult::done);
    EXPECT_TRUE(history().canRedo());
    ASSERT_EQ(core().macros().add("Three").result, EditResult::done);
    endEvent();
    EXPECT_FALSE(history().canRedo());
    EXPECT_EQ(history().redo(), EditResult::invalid);
    EXPECT_EQ(history().undoName(), (EditName{EditKind::addMacro, "Three"}));
}

// With a limit of 100 and 105 renames, the steps for "Name 0" to "Name 4" are dropped first.
// Undoing all 100 kept steps therefore stops at the state after rename 4, which is "Name 4".
TEST_F(EditHistoryTest, HoldsItsLimitOfStepsOldestGoFirst) {
    EXPECT_GE(korvelin::EditHistory::kDefaultLimit, 100U);
    history().setLimit(100);
    for (int i = 0; i < 105; ++i) {
        ASSERT_EQ(core().profiles().rename(kProfile, "Name " + std::to_string(i)), EditResult::done);
        endEvent();
    }
    EXPECT_EQ(history().undoCount(), 100U);
    while (history().canUndo()) {
        ASSERT_EQ(history().undo(), EditResult::done);
    }
    EXPECT_EQ(core().profiles().list().front().name, "Name 4");
}

// Both restoreFactory and openStore leave nothing to undo or redo. The last edit checks that the
// history records edits on the newly opened store.
TEST_F(EditHistoryTest, AFactoryRestoreAndAnotherStoreClearIt) {
    ASSERT_EQ(core().macros().add("One").result, EditResult::done);
    endEvent();
    ASSERT_EQ(history().undo(), EditResult::done);
    ASSERT_EQ(core().macros().add("Two").result, EditResult::done);
    endEvent();
    ASSERT_TRUE(history().canUndo());
    ASSERT_EQ(core().maintenance().restoreFactory(), EditResult::done);
    endEvent();
    EXPECT_FALSE(history().canUndo());
    EXPECT_FALSE(history().canRedo());

    ASSERT_EQ(core().macros().add("Three").result, EditResult::done);
    endEvent();
    core().openStore(DeviceSQLite::kFactoryLanguage);
    EXPECT_FALSE(history().canUndo());
    // The new connection is recorded too.
    ASSERT_EQ(core().macros().add("Four").result, EditResult::done);
    endEvent();
    EXPECT_EQ(history().undoName(), (EditName{EditKind::addMacro, "Four"}));
}

TEST_F(EditHistoryTest, UndoingTheCurrentProfilesAdditionSelectsOneLeft) {
    const Snapshot start = snapshot();
    const auto added = core().profiles().add("Travel");
    ASSERT_EQ(added.result, EditResult::done);
    ASSERT_EQ(core().keys().assign(added.id, keyFunction(kKeyA, KeyLayer::top, kKeyB)),
              EditResult::done);
    endEvent();
    core().selectProfile(added.id);
    core().keys().download(added.id, KeyLayer::top);
    endEvent();
    // Makes sure the keyboard really holds the new profile's table, so the undo has a keyboard
    // change to take back.
    ASSERT_NE(keyboardState().top, start.keyboard.top);
    // The undo must also move the selection, in memory and in the store, back to a profile that
    // remains.
    ASSERT_EQ(history().undo(), EditResult::done);  // the addition with its key
    EXPECT_EQ(core().currentProfile(), kProfile);
    EXPECT_EQ(core().profiles().storedSelection(), kProfile);
    expectSame(start, "profile gone");
}

// The step changes a profile that is not current, so undoing it must queue no download.
TEST_F(EditHistoryTest, AStepOfAnotherProfileSendsNothing) {
    const auto added = core().profiles().add("Other");
    ASSERT_EQ(added.result, EditResult::done);
    ASSERT_EQ(core().keys().assign(added.id, keyFunction(kKeyA, KeyLayer::top, kKeyB)),
              EditResult::done);
    endEvent();
    settled();
    keyboard_.clearObservations();
    ASSERT_EQ(history().undo(), EditResult::done);
    EXPECT_TRUE(downloads().empty());
}

// The random run: each edit picked and made with a seeded generator (set KV_EDIT_SEED to run
// one again).
TEST_F(EditHistoryTest, TwoHundredRandomEditsUndoneAndRedoneWhole) {
    // The seed comes from KV_EDIT_SEED as a base-10 number when that is set, and from
    // random_device otherwise. It is printed so a failing run can be repeated.
    const char* given = std::getenv("KV_EDIT_SEED");
    const unsigned seed = given != nullptr ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
                                           : std::random_device{}();
    std::cout << "random edits seed " << seed << " (KV_EDIT_SEED)" << std::endl;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // A uniform index from 0 to count-1, so count must be at least 1.
    const auto pick = [&random](int count) {
        return std::uniform_int_distribution<int>(0, count - 1)(random);
    };
    const std::int64_t keyCodes[] = {4, 5, 6, 7, 8, 9, 10, 30, 31, 32, 58, 59, 60};
    const auto anyKey = [&] { return keyCodes[pick(std::size(keyCodes))]; };
    const auto anyLayer = [&] { return pick(2) == 0 ? KeyLayer::top : KeyLayer::fn; };
    // A limit far above the 200 steps keeps every step, so undoing all of them reaches the
    // starting snapshot.
    history().setLimit(1000);

    korvelin::KeyboardCore& c = core();
    // Raised by every edit that names something, so each name differs from the ones before it.
    int serial = 0;
    using Edit = std::function<EditResult()>;
    // An edit that has nothing to act on returns invalid without writing, and the loop below does
    // not count it.
    const std::vector<Edit> edits = {
        [&] {
            const auto profiles = c.profiles().list();
            return c.keys().assign(profiles[pick(profiles.size())].id,
                                   keyFunction(anyKey(), anyLayer(), anyKey()));
        },
        [&] { return c.keys().reset(kProfile, anyLayer(), anyKey()); },
        [&] {
            const auto macros = c.macros().list();
            if (macros.empty()) {
                return EditResult::invalid;
            }
            return c.keys().assign(kProfile,
                                   playMacro(anyKey(), anyLayer(), macros[pick(macros.size())].id));
        },
        [&] { return c.profiles().add("Profile " + std::to_string(++serial)).result; },
        [&] {
            const auto profiles = c.profiles().list();
            return c.profiles().rename(profiles[pick(profiles.size())].id,
                                       "Renamed " + std::to_string(++serial));
        },
        [&] {
            const auto profiles = c.profiles().list();
            const auto id = profiles[pick(profiles.size())].id;
            // The current profile is never removed here. Picking it counts as a failed try.
            return id == c.currentProfile() ? EditResult::invalid : c.profiles().remove(id);
        },
        [&] {
            const auto profiles = c.profiles().list();
            const EditResult result = c.maintenance().resetProfile(profiles[pick(profiles.size())].id);
            // The window selects the current profile again, which sends it.
            c.keys().download(kProfile, KeyLayer::top);
            c.keys().download(kProfile, KeyLayer::fn);
            c.system().download();
            c.forgetLastLighting();
            c.sendActiveLighting();
            return result;
        },
        [&] { return c.macros().add("Macro " + std::to_string(++serial)).result; },
        [&] {
            const auto macros = c.macros().list();
            return macros.empty() ? EditResult::invalid
                                  : c.macros().rename(macros[pick(macros.size())].id,
                                                      "M" + std::to_string(++serial));
        },
        [&] {
            const auto macros = c.macros().list();
            if (macros.empty()) {
                return EditResult::invalid;
            }
            std::vector<korvelin::MacroEvent> events;
            // pick(4) gives 0 to 3, so the loop makes 1 to 4 press, delay and release triples. For
            // example, pick giving 2 makes 3 triples, which is 9 events.
            for (int i = pick(4); i >= 0; --i) {
                const std::int64_t usage = anyKey();
                events.push_back(press(usage));
                events.push_back({korvelin::MacroEventKind::delay, pick(300), "d"});
                events.push_back(release(usage));
            }
            return c.macros().saveEvents(macros[pick(macros.size())].id, {}, events);
        },
        [&] {
            const auto macros = c.macros().list();
            return macros.empty() ? EditResult::invalid
                                  : c.macros().remove(macros[pick(macros.size())].id);
        },
        [&] {
            // Effects 1 to 20. An effect with no settings counts as a failed try.
            const std::int64_t effect = 1 + pick(20);
            auto settings = c.lighting().settings(effect);
            if (!settings) {
                return EditResult::invalid;
            }
            settings->brightness = pick(16);
            settings->speed = pick(16);
            settings->red = pick(256);
            return c.lighting().change(effect, *settings);
        },
        [&] { return c.lighting().selectEffect(1 + pick(20), korvelin::ChosenBy::user); },
        [&] { return c.schemes().add("Scheme " + std::to_string(++serial)).result; },
        [&] {
            const auto schemes = c.schemes().list();
            if (schemes.empty()) {
                return EditResult::invalid;
            }
            const EditResult result = c.schemes().remove(schemes[pick(schemes.size())].id);
            c.forgetLastLighting();
            c.sendActiveLighting();
            return result;
        },
        [&] {
            const auto schemes = c.schemes().list();
            if (schemes.empty()) {
                return EditResult::invalid;
            }
            // Two key colours per application, the second always black.
            const korvelin::KeyColour colours[] = {{anyKey(), {pick(256), pick(256), pick(256)}},
                                                   {anyKey(), {0, 0, 0}}};
            return c.schemes().apply(schemes[pick(schemes.size())].id, colours);
        },
        [&] {
            const auto schemes = c.schemes().list();
            return schemes.empty() ? EditResult::invalid
                                   : c.schemes().reset(schemes[pick(schemes.size())].id);
        },
        [&] { return c.system().setGameMode(pick(2) == 0); },
        [&] { return c.system().setGameModeBlock(korvelin::GameModeBlock::altTab, pick(2) == 0); },
        [&] {
            return c.system().setFnMode(pick(2) == 0 ? korvelin::FnMode::toggle
                                                     : korvelin::FnMode::momentary);
        },
        [&] { return c.system().setLightSleep(pick(korvelin::SystemSettingsModel::kLightSleepTypes)); },
    };

    const Snapshot start = snapshot();
    int made = 0;
    // The loop runs until 200 steps are made. The bound of 5000 tries keeps it finite when picks
    // keep failing or changing nothing.
    for (int tries = 0; made < 200 && tries < 5000; ++tries) {
        const std::size_t before = history().undoCount();
        if (edits[pick(edits.size())]() == EditResult::done) {
            endEvent();
            // An edit that changed nothing (the same value again) makes no step.
            made += history().undoCount() > before ? 1 : 0;
        }
    }
    // Fails the test if the 5000 tries ran out before 200 steps were made.
    ASSERT_EQ(made, 200);
    // A model may leave an image the store changes unsent when the keyboard does not need it
    // yet (a macro renamed); the state to return to is the store's whole.
    sendEverything();
    const Snapshot end = snapshot();

    // Undoing all 200 steps must return exactly to the starting snapshot, with all 200 then on the
    // redo side.
    while (history().canUndo()) {
        ASSERT_EQ(history().undo(), EditResult::done);
    }
    expectSame(start, "all undone");
    EXPECT_EQ(history().redoCount(), 200U);

    // Redoing them all must reach the end snapshot again.
    while (history().canRedo()) {
        ASSERT_EQ(history().redo(), EditResult::done);
    }
    expectSame(end, "all redone");
}

}  // namespace
