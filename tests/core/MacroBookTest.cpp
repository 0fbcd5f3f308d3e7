// The macro book without a window: macros and their events as the keyboard's decoded macro
// table holds them, the key tables a deleted macro changes, the checks that refuse a change, and
// writes the store refuses.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Core/MacroBook.h"
#include "CoreFixture.h"
#include "Protocol/SlotTables.h"
#include "SQLite/StoreLocation.h"

namespace {

using korvelin::EditResult;
using korvelin::Macro;
using korvelin::MacroBook;
using korvelin::MacroDelayType;
using korvelin::MacroEvent;
using korvelin::MacroEventKind;
using korvelin::MacroPlayMode;

constexpr std::int64_t kUsageA = 0x04;
constexpr std::int64_t kUsageF4 = 0x3D;
// F4's position in each layer's decoded key table, unrelated to its usage 0x3D.
constexpr std::size_t kSlotF4 = 5;
// The download puts this delay between two events that are not delays.
constexpr int kInsertedDelayMs = 10;

// Every key is named "A" whatever its usage. The name is stored and compared, but the expected
// keyboard table uses only kind and value.
MacroEvent press(std::int64_t usage) { return {MacroEventKind::keyPress, usage, "A"}; }
MacroEvent release(std::int64_t usage) { return {MacroEventKind::keyRelease, usage, "A"}; }
// A delay's value is its length in milliseconds, and its text is the same number.
MacroEvent delay(std::int64_t ms) { return {MacroEventKind::delay, ms, std::to_string(ms)}; }

// A trigger that makes one kind of statement fail on the store's file for its lifetime, made
// through a connection of its own (the store re-prepares its kept statements when the schema
// changes, so they meet it too).
class Fault {
public:
    // The trigger is always named "fault", so only one Fault can exist on a file at a time. `when`
    // supplies the timing, event, table and any WHEN clause, and RAISE(ABORT) fails each matching
    // statement.
    Fault(const std::string& file, const std::string& when) : path_(storeDirectory() + file) {
        exec(R"(CREATE TRIGGER "fault" )" + when + R"( BEGIN SELECT RAISE(ABORT, 'injected'); END)");
    }
    // Dropping the trigger ties the fault to the object's scope, so reads after it succeed.
    ~Fault() { exec(R"(DROP TRIGGER "fault")"); }
    // Not copyable: a copy would drop the same trigger a second time.
    Fault(const Fault&) = delete;
    Fault& operator=(const Fault&) = delete;

private:
    // Opens, runs and closes a fresh connection per statement. If the open fails, ASSERT_EQ leaves
    // the helper; an SQL error is reported with SQLite's message.
    void exec(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    std::string path_;
};

class MacroBookTest : public coretest::CoreTest {
protected:
    MacroBook& book() { return core().macros(); }

    // The id is returned even when the add failed; the expectation records the failure along with
    // the name.
    std::int64_t add(const std::string& name) {
        const korvelin::MacroAdded added = book().add(name);
        EXPECT_EQ(added.result, EditResult::done) << name;
        return added.id;
    }

    // Assigns the macro to the F4 key of the current profile's `layer`.
    void bindF4(std::int64_t layer, std::int64_t macroId) {
        // Stored directly, not through the key model, with macro type kTypeMacro and the macro's
        // id as value. The description "bound" shows whether a rename or a refused write touched
        // the record.
        ProfileKey key;
        key.profId = core().currentProfile();
        key.fnlayerId = layer;
        key.keyValue = kUsageF4;
        key.macroType = protocol::kTypeMacro;
        key.macroValue = macroId;
        key.macro2Value = 1;
        key.macro3Value = 1;
        key.macroDesc = "bound";
        ASSERT_GT(store().addKeyProfile(key), 0);
    }

    // The macro table as the keyboard decodes it, for the stored macros.
    std::vector<vkb::DecodedMacro> expectedTable() {
        // Builds the table the keyboard should decode, in the book's list order. Each macro is
        // present, hasEvents is set only if it has an event, and each event keeps its kind and
        // value.
        std::vector<vkb::DecodedMacro> table;
        for (const Macro& macro : book().list()) {
            vkb::DecodedMacro decoded;
            decoded.present = true;
            bool afterNonDelay = false;
            for (const MacroEvent& event : book().events(macro.id)) {
                decoded.hasEvents = true;
                const bool isDelay = event.kind == MacroEventKind::delay;
                // The download puts a kInsertedDelayMs delay between two non-delay events: press
                // A, release A is expected as press A, delay 10, release A. A delay already
                // between them adds nothing.
                if (!isDelay && afterNonDelay) {
                    decoded.events.push_back({protocol::kRecordDelay, kInsertedDelayMs});
                }
                // Values are copied as they are, so tests with delays over 65535 adjust the
                // expected entry themselves.
                decoded.events.push_back({static_cast<int>(event.kind), static_cast<int>(event.value)});
                afterNonDelay = !isDelay;
            }
            table.push_back(decoded);
        }
        return table;
    }

    // Needs a macro table to have reached the keyboard; without one the helper stops before
    // comparing.
    void expectKeyboardHoldsTheBook() {
        const auto memory = keyboard_.memory();
        ASSERT_TRUE(memory.macros.has_value()) << "no macro table was sent";
        EXPECT_EQ(*memory.macros, expectedTable());
    }

    // Everything the book holds, to show that a refused change changed nothing.
    struct Snapshot {
        // Macros in list order, with each one's events at the same position; the defaulted
        // equality compares both.
        std::vector<Macro> macros;
        std::vector<std::vector<MacroEvent>> events;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() {
        Snapshot s{book().list(), {}};
        for (const Macro& macro : s.macros) {
            s.events.push_back(book().events(macro.id));
        }
        return s;
    }
};

TEST_F(MacroBookTest, MacrosAndTheirEventsReachTheKeyboard) {
    const std::int64_t first = add("Macro 1");
    const std::int64_t second = add("宏二");
    EXPECT_EQ(downloads(), (std::vector<std::string>{"macros"}));  // the two adds as one
    ASSERT_EQ(book().list().size(), 2u);
    // A new macro's play mode is {1, recorded, 0}.
    EXPECT_EQ(book().list()[1], (Macro{second, "宏二", MacroPlayMode{1, MacroDelayType::recorded, 0}}));
    EXPECT_TRUE(book().events(first).empty());

    keyboard_.clearObservations();
    const std::vector<MacroEvent> events = {
        press(kUsageA),
        release(kUsageA),
        delay(MacroBook::kMaxDelayMs),
        {MacroEventKind::mousePress, 3, "[MOUSE DOWN] Right Button"},
        {MacroEventKind::mouseRelease, 3, "[MOUSE UP] Right Button"}};
    const MacroPlayMode noDelays{0, MacroDelayType::none, 0};
    // Events and play mode are stored in the same call.
    EXPECT_EQ(book().saveEvents(second, noDelays, events), EditResult::done);
    EXPECT_EQ(book().events(second), events);
    EXPECT_EQ(book().macro(second)->playMode, noDelays);
    EXPECT_EQ(downloads(), (std::vector<std::string>{"macros"}));
    // Delays longer than one event holds are sent as the longest it holds.
    auto table = expectedTable();
    // Sent as press, inserted 10, release, the long delay, mouse press, inserted 10, mouse
    // release. Index 3 is the kMaxDelayMs delay, which arrives as 65535.
    table[1].events[3].value = 65535;
    EXPECT_EQ(keyboard_.memory().macros, table);

    keyboard_.clearObservations();
    // The longest fixed delay is accepted; one more is refused further down.
    const MacroPlayMode fixed{0, MacroDelayType::fixed, MacroBook::kMaxFixedDelayMs};
    EXPECT_EQ(book().setPlayMode(first, fixed), EditResult::done);
    EXPECT_EQ(book().macro(first)->playMode, fixed);
    EXPECT_EQ(downloads(), (std::vector<std::string>{"macros"}));

    // A name of 30 characters of three bytes each; the keyboard holds no names.
    keyboard_.clearObservations();
    // 30 characters of 3 bytes each make 90 bytes of UTF-8 and are accepted, while 31 one-byte
    // characters are refused: the limit counts characters.
    const std::string thirty = [] {
        std::string s;
        for (int i = 0; i < 30; ++i) s += "宏";
        return s;
    }();
    EXPECT_EQ(book().rename(first, thirty), EditResult::done);
    EXPECT_EQ(book().macro(first)->name, thirty);
    EXPECT_TRUE(downloads().empty());
}

TEST_F(MacroBookTest, RenamingAMacroRenamesTheKeysThatPlayIt) {
    const std::int64_t id = add("Macro 1");
    bindF4(0, id);
    // A rename also rewrites the description of each key record that plays the macro.
    EXPECT_EQ(book().rename(id, "Copy line"), EditResult::done);
    ProfileKey key;
    ASSERT_TRUE(store().queryKeyProfile(core().currentProfile(), 0, kUsageF4, key));
    EXPECT_EQ(key.macroDesc, "Copy line");
}

// A deleted macro frees its keys and moves the macros after it up a place: the keyboard gets the
// macro table, then the key table of each layer with a key that played it or a later one.
TEST_F(MacroBookTest, RemovingAMacroSendsTheKeyTablesThatPointIntoTheTable) {
    struct Case {
        const char* name;
        int boundMacro;  // position of the macro F4 plays, -1 for none
        std::int64_t layer;
        int removed;
        std::vector<std::string> downloads;
        int slotMacro;  // the macro number F4's slot holds afterwards, -1 for an empty slot
    };
    // First case: F4 plays the third macro, and removing the first moves it up from number 2 to 1,
    // so the Fn table goes out again. Second: F4 plays the removed macro, so its key record goes
    // and the slot empties. Third: the macro F4 plays comes before the removed one, so its number
    // stays 0.
    const Case cases[] = {
        {"a key of the Fn layer plays a later macro", 2, 1, 0, {"macros", "keys fn"}, 1},
        {"a key of the top layer plays the removed macro", 1, 0, 1, {"macros", "keys top"}, -1},
        {"a key plays an earlier macro", 0, 0, 2, {"macros"}, 0},
        {"no key plays a macro", -1, 0, 0, {"macros"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh book; removing the macros also unbinds the keys of the case before.
        for (const Macro& macro : book().list()) {
            ASSERT_EQ(book().remove(macro.id), EditResult::done);
        }
        const std::vector<std::int64_t> ids = {add("Macro 1"), add("Macro 2"), add("Macro 3")};
        // The third macro gets events, so the macros differ in what the table holds for them.
        ASSERT_EQ(book().saveEvents(ids[2], {}, {press(kUsageA), release(kUsageA)}), EditResult::done);
        if (c.boundMacro >= 0) {
            bindF4(c.layer, ids[static_cast<std::size_t>(c.boundMacro)]);
        }
        // Sent beforehand so the keyboard holds the layer's table even in the cases where the
        // removal sends none.
        core().downloadKeyTable(core().currentProfile(), c.layer);
        settled();
        keyboard_.clearObservations();

        EXPECT_EQ(book().remove(ids[static_cast<std::size_t>(c.removed)]), EditResult::done);
        EXPECT_EQ(downloads(), c.downloads);
        EXPECT_EQ(book().list().size(), 2u);
        expectKeyboardHoldsTheBook();
        ProfileKey key;
        // A key record remains only where F4 still plays a macro.
        EXPECT_EQ(store().queryKeyProfile(core().currentProfile(), c.layer, kUsageF4, key),
                  c.slotMacro >= 0);
        const auto keys = keyboard_.memory().keyTable[c.layer];
        ASSERT_TRUE(keys.has_value());
        if (c.slotMacro >= 0) {
            // The slot holds the macro's position in the table, not its id.
            EXPECT_EQ((*keys)[kSlotF4].macroNumber, c.slotMacro);
        } else {
            EXPECT_EQ((*keys)[kSlotF4].kind, protocol::kSlotEmpty);
        }
    }
}

TEST_F(MacroBookTest, ChangesOutOfRangeAreRefusedAndNothingIsSent) {
    const std::int64_t first = add("Macro 1");
    const std::int64_t second = add("Macro 2");
    ASSERT_EQ(book().saveEvents(second, {}, {press(kUsageA), release(kUsageA)}), EditResult::done);
    // Ten past the last id added, an id the book does not hold.
    const std::int64_t unknown = second + 10;
    const MacroPlayMode mode;
    // Both helpers aim at the first macro, so each case puts a single value out of range.
    const auto events = [&](MacroEvent event) { return book().saveEvents(first, mode, {event}); };
    const auto playMode = [&](MacroPlayMode m) { return book().setPlayMode(first, m); };
    struct Case {
        const char* name;
        std::function<EditResult()> change;
    };
    // Usages 0 and 256 are refused, and so are mouse buttons 0 and 4, while button 3 is accepted
    // elsewhere. Blank, empty and 31-character names are refused too.
    const Case cases[] = {
        {"events of an unknown macro", [&] { return book().saveEvents(unknown, mode, {delay(1)}); }},
        {"an unknown event kind",
         [&] {
             return events({static_cast<MacroEventKind>(6), 1, "?"});
         }},
        {"key usage 0", [&] { return events(press(0)); }},
        {"key usage 256", [&] { return events(release(256)); }},
        {"mouse button 0",
         [&] {
             return events({MacroEventKind::mousePress, 0, ""});
         }},
        {"mouse button 4",
         [&] {
             return events({MacroEventKind::mouseRelease, 4, ""});
         }},
        {"a negative delay", [&] { return events(delay(-1)); }},
        {"a delay over the longest", [&] { return events(delay(MacroBook::kMaxDelayMs + 1)); }},
        {"events with a bad play mode",
         [&] {
             return book().saveEvents(first, {0, static_cast<MacroDelayType>(3), 0}, {});
         }},
        {"the play mode of an unknown macro", [&] { return book().setPlayMode(unknown, mode); }},
        {"an unknown delay type",
         [&] {
             return playMode({0, static_cast<MacroDelayType>(-1), 0});
         }},
        {"a fixed delay over the longest",
         [&] {
             return playMode({0, MacroDelayType::fixed, MacroBook::kMaxFixedDelayMs + 1});
         }},
        {"a negative fixed delay",
         [&] {
             return playMode({0, MacroDelayType::fixed, -1});
         }},
        {"negative play times",
         [&] {
             return playMode({-1, MacroDelayType::recorded, 0});
         }},
        {"a blank new name", [&] { return book().rename(first, " \t "); }},
        {"an empty new name", [&] { return book().rename(first, ""); }},
        {"a name of 31 characters", [&] { return book().rename(first, std::string(31, 'x')); }},
        {"renaming an unknown macro", [&] { return book().rename(unknown, "x"); }},
        {"adding a blank name", [&] { return book().add(" ").result; }},
        {"removing an unknown macro", [&] { return book().remove(unknown); }},
    };
    // Lets the adds' download finish, so the snapshot and each case's empty downloads() reflect
    // that case alone.
    settled();
    const auto before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keyboard_.clearObservations();
        EXPECT_EQ(c.change(), EditResult::invalid);
        // Each refusal leaves every macro's name, play mode and events as they were.
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(downloads().empty());
    }
}

TEST_F(MacroBookTest, TheKeyboardsLimitsAreKeptNotCut) {
    // Two macros: 8 + 8 bytes, then 4 per event up to 2,500 bytes.
    const std::int64_t first = add("Macro 1");
    const std::int64_t second = add("Macro 2");
    // 620 delays: 16 + 620 × 4 = 2496 bytes, 4 short of 2,500.
    const std::vector<MacroEvent> full(620, delay(1));
    ASSERT_EQ(book().saveEvents(first, {}, full), EditResult::done);
    EXPECT_EQ(book().memoryUse().sizeCheckBytes, 2496);
    settled();
    keyboard_.clearObservations();

    // Two more events pass the limit; one fits exactly. A new macro (8 bytes) does not fit.
    EXPECT_EQ(book().saveEvents(second, {}, {press(kUsageA), release(kUsageA)}), EditResult::invalid);
    EXPECT_TRUE(book().events(second).empty());
    // A third macro's 8 bytes would pass the limit too.
    EXPECT_EQ(book().add("Macro 3").result, EditResult::invalid);
    EXPECT_EQ(book().list().size(), 2u);
    EXPECT_TRUE(downloads().empty());
    // One delay fills the table to exactly 2500 bytes, which still fits.
    EXPECT_EQ(book().saveEvents(second, {}, {delay(5)}), EditResult::done);
    EXPECT_TRUE(book().memoryUse().fits());
    EXPECT_EQ(downloads(), (std::vector<std::string>{"macros"}));
    expectKeyboardHoldsTheBook();

    // Macros stored past the limit (by the store directly) may be shortened but not lengthened;
    // nothing is sent while they do not fit.
    MacroInfo info;
    ASSERT_TRUE(store().queryMacroInfo(first, info));
    // 700 records are written straight to the store: 16 + 700 × 4 + 4 for the second macro's delay
    // is 2820 bytes, over the limit.
    ASSERT_TRUE(
        store().saveMacroRecords(info, std::vector<RecordInfo>(700, RecordInfo{0, 0, 1, 0, 1, "1"})));
    ASSERT_FALSE(book().memoryUse().fits());
    keyboard_.clearObservations();
    // While over the limit, 701 events would lengthen the macro and are refused. 699 shorten it
    // and are stored, but at 2816 bytes the book still does not fit, so nothing is sent.
    EXPECT_EQ(book().saveEvents(first, {}, std::vector<MacroEvent>(701, delay(1))), EditResult::invalid);
    EXPECT_EQ(book().saveEvents(first, {}, std::vector<MacroEvent>(699, delay(1))), EditResult::done);
    EXPECT_EQ(book().events(first).size(), 699u);
    EXPECT_TRUE(downloads().empty());

    // At most one macro per header of the keyboard's table.
    ASSERT_EQ(book().saveEvents(first, {}, {}), EditResult::done);
    while (book().list().size() < MacroBook::kMaxMacros) {
        ASSERT_EQ(book().add("Macro").result, EditResult::done);
    }
    settled();
    keyboard_.clearObservations();
    // One macro past kMaxMacros is refused without a download.
    EXPECT_EQ(book().add("Macro").result, EditResult::invalid);
    EXPECT_EQ(book().list().size(), MacroBook::kMaxMacros);
    EXPECT_TRUE(downloads().empty());
}

TEST_F(MacroBookTest, AWriteTheStoreRefusesChangesNothingAndSendsNothing) {
    const std::int64_t id = add("Macro 1");
    const std::vector<MacroEvent> events = {press(kUsageA), release(kUsageA)};
    // A stored play mode and events, so that a refused rewrite has something to lose.
    ASSERT_EQ(book().saveEvents(id, {0, MacroDelayType::none, 0}, events), EditResult::done);
    // F4 plays the macro, so rename and remove also write key records.
    bindF4(0, id);
    struct Case {
        const char* name;
        const char* when;  // the statements that fail
        std::function<EditResult()> change;
    };
    // In the first case the first new event is inserted before the second fails; in the second the
    // events are written before the play mode update fails. The unchanged snapshot shows each
    // whole change undone, including renames and removals whose key-record writes were refused.
    const Case cases[] = {
        {"new events, the last one refused",
         R"(BEFORE INSERT ON "t_macrorecord" WHEN NEW."record_index" = 1)",
         [&] {
             return book().saveEvents(id, {0, MacroDelayType::recorded, 0}, {delay(5), delay(6)});
         }},
        {"new events, their play mode refused", R"(BEFORE UPDATE ON "t_macro_data")",
         [&] {
             return book().saveEvents(id, {0, MacroDelayType::recorded, 0}, {delay(5)});
         }},
        {"a play mode", R"(BEFORE UPDATE ON "t_macro_data")",
         [&] {
             return book().setPlayMode(id, {0, MacroDelayType::fixed, 50});
         }},
        {"a name, the keys' refused", R"(BEFORE UPDATE ON "t_keyprofile")",
         [&] { return book().rename(id, "Other"); }},
        {"a new macro", R"(BEFORE INSERT ON "t_macro_data")",
         [&] { return book().add("Macro 2").result; }},
        {"a removal, the keys' refused", R"(BEFORE DELETE ON "t_keyprofile")",
         [&] { return book().remove(id); }},
    };
    settled();
    const auto before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keyboard_.clearObservations();
        {
            // The trigger exists only around the change, so the checks after it read the store
            // normally.
            const Fault fault(kStoreFile, c.when);
            EXPECT_EQ(c.change(), EditResult::notStored);
        }
        EXPECT_EQ(snapshot(), before);
        ProfileKey key;
        EXPECT_TRUE(store().queryKeyProfile(core().currentProfile(), 0, kUsageF4, key));
        // The key still plays the macro under the description "bound".
        EXPECT_EQ(key.macroDesc, "bound");
        EXPECT_TRUE(downloads().empty());
    }
}

}  // namespace

namespace {

constexpr std::int64_t kUsageC = 0x06;
constexpr std::int64_t kUsageV = 0x19;
constexpr std::int64_t kUsageLeftControl = 0xE0;
constexpr std::int64_t kUsageLeftShift = 0xE1;
constexpr std::int64_t kUsageKeypad0 = 0x62;  // not a key of this keyboard

// These helpers carry the key's name, which the book stores with the event; setKey and insertText
// produce the same names.
MacroEvent key(MacroEventKind kind, std::int64_t usage, const char* name) { return {kind, usage, name}; }
MacroEvent down(std::int64_t usage, const char* name) {
    return key(MacroEventKind::keyPress, usage, name);
}
MacroEvent up(std::int64_t usage, const char* name) {
    return key(MacroEventKind::keyRelease, usage, name);
}

// The comforts of the macro editor: each change is one call, stored at once and sent as the
// macro table.
class MacroEditing : public MacroBookTest {
protected:
    // Each test starts from "Copy" holding copyEvents with recorded delays, already sent and with
    // the keyboard's observations cleared.
    void SetUp() override {
        MacroBookTest::SetUp();
        id_ = add("Copy");
        // Control+C with the delays of a person typing.
        ASSERT_EQ(book().saveEvents(id_, recorded_, copyEvents()), EditResult::done);
        settled();
        keyboard_.clearObservations();
    }

    // Delays and key events alternate, so the download inserts no delays and positions in the sent
    // table match positions here.
    static std::vector<MacroEvent> copyEvents() {
        return {down(kUsageLeftControl, "Left Control"),
                delay(30),
                down(kUsageC, "C"),
                delay(40),
                up(kUsageC, "C"),
                delay(20),
                up(kUsageLeftControl, "Left Control")};
    }

    // The change was stored as `events`, with one macro table download after it.
    void expectStoredAndSent(const std::vector<MacroEvent>& events) {
        EXPECT_EQ(book().events(id_), events);
        EXPECT_EQ(downloads(), (std::vector<std::string>{"macros"}));
        expectKeyboardHoldsTheBook();
        // Cleared afterwards, so the next change in the same test is checked on its own.
        keyboard_.clearObservations();
    }

    // A play mode with recorded delays; setKey keeps it, as checked.
    const MacroPlayMode recorded_{0, MacroDelayType::recorded, 0};
    std::int64_t id_ = 0;
};

TEST_F(MacroEditing, ADelayIsChangedInPlace) {
    // Index 3 is the 40 ms delay between C's press and release.
    EXPECT_EQ(book().setDelay(id_, 3, MacroBook::kMaxDelayMs), EditResult::done);
    auto events = copyEvents();
    events[3] = delay(MacroBook::kMaxDelayMs);
    EXPECT_EQ(book().events(id_), events);
    EXPECT_EQ(downloads(), (std::vector<std::string>{"macros"}));
    auto table = expectedTable();
    table[0].events[3].value = 65535;  // the longest one event holds
    EXPECT_EQ(keyboard_.memory().macros, table);
}

TEST_F(MacroEditing, AKeyIsChangedWithItsOwnPartner) {
    struct Case {
        const char* name;
        std::size_t index;
        std::int64_t usage;
        std::vector<MacroEvent> events;
    };
    // Index 2 is C's press, whose release at index 4 changes with it. Index 6 is Left Control's
    // release, whose press at index 0 changes with it. The second case starts from the first's
    // result, and the names follow the usages.
    const Case cases[] = {
        {"a press takes its release along",
         2,
         kUsageV,
         {down(kUsageLeftControl, "Left Control"), delay(30), down(kUsageV, "V"), delay(40),
          up(kUsageV, "V"), delay(20), up(kUsageLeftControl, "Left Control")}},
        {"a release takes its press along",
         6,
         kUsageLeftShift,
         {down(kUsageLeftShift, "Left Shift"), delay(30), down(kUsageV, "V"), delay(40),
          up(kUsageV, "V"), delay(20), up(kUsageLeftShift, "Left Shift")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(book().setKey(id_, c.index, c.usage), EditResult::done);
        expectStoredAndSent(c.events);
        EXPECT_EQ(book().macro(id_)->playMode, recorded_);
    }
    // A press without a release goes alone.
    ASSERT_EQ(book().saveEvents(id_, recorded_, {down(kUsageC, "C"), up(kUsageV, "V")}),
              EditResult::done);
    settled();
    keyboard_.clearObservations();
    EXPECT_EQ(book().setKey(id_, 0, kUsageLeftControl), EditResult::done);
    expectStoredAndSent({down(kUsageLeftControl, "Left Control"), up(kUsageV, "V")});
}

TEST_F(MacroEditing, AnEventMovesAndTheOthersKeepTheirOrder) {
    // The C press one up (before the first delay), then the last delay to the top.
    EXPECT_EQ(book().moveEvent(id_, 2, 1), EditResult::done);
    expectStoredAndSent({down(kUsageLeftControl, "Left Control"), down(kUsageC, "C"), delay(30),
                         delay(40), up(kUsageC, "C"), delay(20), up(kUsageLeftControl, "Left Control")});
    // The 20 ms delay moves from index 5 to the top.
    EXPECT_EQ(book().moveEvent(id_, 5, 0), EditResult::done);
    expectStoredAndSent({delay(20), down(kUsageLeftControl, "Left Control"), down(kUsageC, "C"),
                         delay(30), delay(40), up(kUsageC, "C"), up(kUsageLeftControl, "Left Control")});
    // Control released before C is pressed again: its release still follows its press.
    EXPECT_EQ(book().moveEvent(id_, 6, 2), EditResult::done);
    expectStoredAndSent({delay(20), down(kUsageLeftControl, "Left Control"),
                         up(kUsageLeftControl, "Left Control"), down(kUsageC, "C"), delay(30), delay(40),
                         up(kUsageC, "C")});
}

TEST_F(MacroEditing, ADefaultDelayComesBetweenEveryTwoEvents) {
    // Five non-delay events, with 5 ms before the first, 40 and 7 ms between C's press and
    // release, and 900 ms after the last.
    const std::vector<MacroEvent> events = {delay(5),
                                            down(kUsageLeftControl, "Left Control"),
                                            down(kUsageC, "C"),
                                            delay(40),
                                            delay(7),
                                            up(kUsageC, "C"),
                                            {MacroEventKind::mousePress, 1, "[MOUSE DOWN] Left Button"},
                                            up(kUsageLeftControl, "Left Control"),
                                            delay(900)};
    ASSERT_EQ(book().saveEvents(id_, recorded_, events), EditResult::done);
    settled();
    keyboard_.clearObservations();
    // Each gap between two non-delay events gets a single 50 ms delay, even where there was none:
    // four gaps for five events, and the 40 and 7 become one 50.
    EXPECT_EQ(book().spaceEvents(id_, 50), EditResult::done);
    // The delays before the first event and after the last are the user's and stay.
    expectStoredAndSent({delay(5),
                         down(kUsageLeftControl, "Left Control"),
                         delay(50),
                         down(kUsageC, "C"),
                         delay(50),
                         up(kUsageC, "C"),
                         delay(50),
                         {MacroEventKind::mousePress, 1, "[MOUSE DOWN] Left Button"},
                         delay(50),
                         up(kUsageLeftControl, "Left Control"),
                         delay(900)});
    // Spacing also sets the play mode to fixed with the same delay.
    EXPECT_EQ(book().macro(id_)->playMode, (MacroPlayMode{0, MacroDelayType::fixed, 50}));
    // Again with another delay: each gap holds one delay, the new one.
    EXPECT_EQ(book().spaceEvents(id_, 0), EditResult::done);
    // Spacing the result again changes nothing. With 0, each gap holds one delay(0): 5 events, 4
    // gaps and the 2 outer delays make 11.
    EXPECT_EQ(book().events(id_), MacroBook::spacedEvents(book().events(id_), 0));
    EXPECT_EQ(book().events(id_)[2], delay(0));
    EXPECT_EQ(book().events(id_).size(), 11u);
    EXPECT_EQ(book().macro(id_)->playMode, (MacroPlayMode{0, MacroDelayType::fixed, 0}));
    EXPECT_EQ(downloads(), (std::vector<std::string>{"macros"}));
    expectKeyboardHoldsTheBook();
}

TEST_F(MacroEditing, TextIsTypedWithShiftForShiftedCharactersAndTheRestIsListed) {
    // Text goes in at index 1. "a" is a press and release; "B" and "!" are wrapped in a Left Shift
    // press and release; tab and newline type Tab and Enter: 2 + 4 + 4 + 2 + 2 = 14. "é" and "中"
    // have no key and are listed once each, in order of first appearance.
    const korvelin::TextInserted typed = book().insertText(id_, 1, "aB!\té中é\n");
    ASSERT_EQ(typed.result, EditResult::done);
    EXPECT_EQ(typed.skipped, (std::vector<std::string>{"é", "中"}));
    EXPECT_EQ(typed.eventCount, 14u);
    auto events = copyEvents();
    const std::vector<MacroEvent> text = {down(0x04, "A"),
                                          up(0x04, "A"),
                                          down(kUsageLeftShift, "Left Shift"),
                                          down(0x05, "B"),
                                          up(0x05, "B"),
                                          up(kUsageLeftShift, "Left Shift"),
                                          down(kUsageLeftShift, "Left Shift"),
                                          down(0x1E, "1"),
                                          up(0x1E, "1"),
                                          up(kUsageLeftShift, "Left Shift"),
                                          down(0x2B, "Tab"),
                                          up(0x2B, "Tab"),
                                          down(0x28, "Enter"),
                                          up(0x28, "Enter")};
    // The typed events sit between Left Control's press and the 30 ms delay.
    events.insert(events.begin() + 1, text.begin(), text.end());
    expectStoredAndSent(events);
}

TEST_F(MacroEditing, AMacroIsDuplicatedWithItsEventsAndPlayMode) {
    const MacroPlayMode fixed{0, MacroDelayType::fixed, 25};
    ASSERT_EQ(book().setPlayMode(id_, fixed), EditResult::done);
    const std::int64_t other = add("Other");
    settled();
    keyboard_.clearObservations();
    // The copy gets the given name, the fixed 25 ms play mode and the same events, and goes last
    // in the list under a new id.
    const korvelin::MacroAdded copy = book().duplicate(id_, "Copy copy");
    ASSERT_EQ(copy.result, EditResult::done);
    ASSERT_EQ(book().list().size(), 3u);
    EXPECT_EQ(book().list()[2], (Macro{copy.id, "Copy copy", fixed}));
    EXPECT_NE(copy.id, other);
    EXPECT_EQ(book().events(copy.id), copyEvents());
    EXPECT_EQ(downloads(), (std::vector<std::string>{"macros"}));
    expectKeyboardHoldsTheBook();
}

TEST_F(MacroEditing, ChangesThatBreakAPairOrNameNothingAreRefused) {
    // Ten past id_, an id the book does not hold. "Empty" holds a mouse press and release around a
    // delay, for the mouse cases.
    const std::int64_t unknown = id_ + 10;
    const std::int64_t empty = add("Empty");
    ASSERT_EQ(book().saveEvents(empty, recorded_,
                                {{MacroEventKind::mousePress, 1, "[MOUSE DOWN] Left Button"},
                                 delay(3),
                                 {MacroEventKind::mouseRelease, 1, "[MOUSE UP] Left Button"}}),
              EditResult::done);
    struct Case {
        const char* name;
        std::function<EditResult()> change;
    };
    // Copy's seven events have indexes 0 to 6, so 7 is past the list for setDelay and moveEvent. A
    // press may not move after its release, nor a release before its press, for mouse buttons as
    // well. A text of only untypable characters is refused whole.
    const Case cases[] = {
        {"a delay of an unknown macro", [&] { return book().setDelay(unknown, 1, 5); }},
        {"a key event as a delay", [&] { return book().setDelay(id_, 0, 5); }},
        {"a delay past the list", [&] { return book().setDelay(id_, 7, 5); }},
        {"a negative delay", [&] { return book().setDelay(id_, 1, -1); }},
        {"a delay over the longest",
         [&] { return book().setDelay(id_, 1, MacroBook::kMaxDelayMs + 1); }},
        {"a delay as a key", [&] { return book().setKey(id_, 1, kUsageV); }},
        {"a mouse event as a key", [&] { return book().setKey(empty, 0, kUsageV); }},
        {"a key the keyboard lacks", [&] { return book().setKey(id_, 2, kUsageKeypad0); }},
        {"usage 0", [&] { return book().setKey(id_, 2, 0); }},
        {"a key of an unknown macro", [&] { return book().setKey(unknown, 2, kUsageV); }},
        {"a press moved after its release", [&] { return book().moveEvent(id_, 2, 5); }},
        {"a release moved before its press", [&] { return book().moveEvent(id_, 6, 0); }},
        {"a mouse release moved first", [&] { return book().moveEvent(empty, 2, 0); }},
        {"a move from past the list", [&] { return book().moveEvent(id_, 7, 0); }},
        {"a move to past the list", [&] { return book().moveEvent(id_, 1, 7); }},
        {"a move in an unknown macro", [&] { return book().moveEvent(unknown, 0, 0); }},
        {"a negative default delay", [&] { return book().spaceEvents(id_, -1); }},
        {"a default delay over the longest",
         [&] { return book().spaceEvents(id_, MacroBook::kMaxFixedDelayMs + 1); }},
        {"a default delay for an unknown macro", [&] { return book().spaceEvents(unknown, 5); }},
        {"text past the list", [&] { return book().insertText(id_, 8, "a").result; }},
        {"text for an unknown macro", [&] { return book().insertText(unknown, 0, "a").result; }},
        {"an empty text", [&] { return book().insertText(id_, 0, "").result; }},
        {"a text of characters no key types", [&] { return book().insertText(id_, 0, "中\r").result; }},
        {"a copy of an unknown macro", [&] { return book().duplicate(unknown, "x").result; }},
        {"a copy with a blank name", [&] { return book().duplicate(id_, "  ").result; }},
        {"a copy with a name of 31 characters",
         [&] { return book().duplicate(id_, std::string(31, 'x')).result; }},
    };
    settled();
    const auto before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keyboard_.clearObservations();
        EXPECT_EQ(c.change(), EditResult::invalid);
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(downloads().empty());
    }
    // The refused text still reports its skipped characters, carriage return included.
    EXPECT_EQ(book().insertText(id_, 0, "中\r").skipped, (std::vector<std::string>{"中", "\r"}));
}

TEST_F(MacroEditing, ComfortsThatWouldPassTheKeyboardsLimitsAreRefused) {
    // 8 + 8 bytes for the macros, 4 per event: 2,496 of 2,500 bytes.
    ASSERT_EQ(book().saveEvents(id_, recorded_, {down(kUsageC, "C"), up(kUsageC, "C")}),
              EditResult::done);
    const std::int64_t full = add("Full");
    ASSERT_EQ(book().saveEvents(full, recorded_, std::vector<MacroEvent>(618, delay(1))),
              EditResult::done);
    ASSERT_EQ(book().memoryUse().sizeCheckBytes, 2496);
    settled();
    keyboard_.clearObservations();

    const korvelin::TextInserted typed = book().insertText(id_, 2, "a");
    EXPECT_EQ(typed.result, EditResult::invalid);
    // The refused insert still reports what the book would use with two more events: 2496 + 8.
    EXPECT_EQ(typed.memory.usedBytes(), 2496 + 8);
    EXPECT_EQ(book().duplicate(id_, "Copy copy").result, EditResult::invalid);
    // A copy needs 8 bytes for the macro and 8 for its two events, 2512 in all.
    EXPECT_EQ(book().memoryUseWithCopyOf(id_).sizeCheckBytes, 2496 + 8 + 8);
    EXPECT_EQ(book().list().size(), 2u);
    EXPECT_EQ(book().events(id_).size(), 2u);
    EXPECT_TRUE(downloads().empty());
    // One delay between the two events fits exactly.
    EXPECT_EQ(book().spaceEvents(id_, 5), EditResult::done);
    EXPECT_EQ(book().memoryUse().sizeCheckBytes, 2500);
    EXPECT_EQ(downloads(), (std::vector<std::string>{"macros"}));
    expectKeyboardHoldsTheBook();

    // At most one macro per header of the keyboard's table.
    ASSERT_EQ(book().saveEvents(full, recorded_, {}), EditResult::done);
    while (book().list().size() < MacroBook::kMaxMacros) {
        ASSERT_EQ(book().add("Macro").result, EditResult::done);
    }
    settled();
    keyboard_.clearObservations();
    EXPECT_EQ(book().duplicate(id_, "Copy copy").result, EditResult::invalid);
    EXPECT_EQ(book().list().size(), MacroBook::kMaxMacros);
    EXPECT_TRUE(downloads().empty());
}

TEST_F(MacroEditing, AWriteTheStoreRefusesChangesNothingAndSendsNothing) {
    struct Case {
        const char* name;
        const char* when;  // the statements that fail
        std::function<EditResult()> change;
    };
    // Fails the insert of an event row at record_index 1, so a change that rewrites the events
    // fails after its first row was written.
    constexpr const char* kSecondEvent =
        R"(BEFORE INSERT ON "t_macrorecord" WHEN NEW."record_index" = 1)";
    // A move fails on deleting the old rows. A copy fails either on its macro row or on its second
    // event after the macro row went in; the unchanged snapshot shows no part of the copy remains.
    const Case cases[] = {
        {"a delay", kSecondEvent, [&] { return book().setDelay(id_, 1, 5); }},
        {"a key", kSecondEvent, [&] { return book().setKey(id_, 2, kUsageV); }},
        {"a move", R"(BEFORE DELETE ON "t_macrorecord")", [&] { return book().moveEvent(id_, 1, 0); }},
        {"a default delay, its play mode refused", R"(BEFORE UPDATE ON "t_macro_data")",
         [&] { return book().spaceEvents(id_, 5); }},
        {"a text", kSecondEvent, [&] { return book().insertText(id_, 0, "ab").result; }},
        {"a copy, its events refused", kSecondEvent,
         [&] { return book().duplicate(id_, "Copy copy").result; }},
        {"a copy", R"(BEFORE INSERT ON "t_macro_data")",
         [&] { return book().duplicate(id_, "Copy copy").result; }},
    };
    // No settled() is needed here: SetUp already waited for Copy's download and cleared the
    // keyboard.
    const auto before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keyboard_.clearObservations();
        {
            const Fault fault(kStoreFile, c.when);
            EXPECT_EQ(c.change(), EditResult::notStored);
        }
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(downloads().empty());
    }
}

}  // namespace
