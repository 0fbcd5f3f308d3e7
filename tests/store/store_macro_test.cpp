// Macros and their event lists.

#include "StoreFixture.h"

namespace storetest {
namespace {

// Fills only type, value and description; record id, macro id and index stay 0 for
// saveMacroRecords to set.
RecordInfo event(int64_t type, int64_t value, const std::string& desc) {
    return RecordInfo{0, 0, type, 0, value, desc};
}

// Renders each event as macroId:index:type:value:description, leaving out the row id so
// expectations do not depend on it.
std::vector<std::string> describe(const std::vector<RecordInfo>& events) {
    std::vector<std::string> out;
    for (const RecordInfo& e : events) {
        out.push_back(std::to_string(e.macroId) + ":" + std::to_string(e.recordIndex) + ":" +
                      std::to_string(e.recordType) + ":" + std::to_string(e.recordValue) + ":" +
                      e.recordDesc);
    }
    return out;
}

TEST_F(StoreTest, NewMacroStartsWithDefaultsAndNoEvents) {
    auto store = open();
    // A fresh store gives out identifier 1 first.
    const int64_t id = store->addMacroProfile("Greeting");
    ASSERT_EQ(id, 1);
    MacroInfo info;
    ASSERT_TRUE(store->queryMacroInfo(id, info));
    // A new macro plays once with delay type 0 and delay time 0.
    EXPECT_EQ(std::tie(info.macroId, info.playTimes, info.delayType, info.delayTime, info.macroName),
              std::make_tuple(int64_t{1}, int64_t{1}, int64_t{0}, int64_t{0}, std::string("Greeting")));
    std::vector<RecordInfo> events;
    EXPECT_EQ(store->queryMacroRecord(id, events), 0);

    // A failed query leaves the caller's record as it was.
    MacroInfo untouched{7, 7, 7, 7, "caller"};
    EXPECT_FALSE(store->queryMacroInfo(99, untouched));
    EXPECT_EQ(untouched.macroName, "caller");

    ASSERT_TRUE(store->updateMacroProfileName(id, "Hello"));
    // The fields are macro id, play times, delay type, delay time and name; only the three play
    // settings change, and the name stays "Hello".
    ASSERT_TRUE(store->modifyMacroInfo({id, 0, 2, 250, "ignored"}));
    std::vector<MacroInfo> all;
    ASSERT_EQ(store->queryAllMacroData(all), 1);
    EXPECT_EQ(all[0].macroName, "Hello");
    EXPECT_EQ(all[0].playTimes, 0);
    EXPECT_EQ(all[0].delayType, 2);
    EXPECT_EQ(all[0].delayTime, 250);
}

// The download reads every macro at once: events by index whatever order they were written in
// (equal indexes as written), and a macro without events still holds its place.
TEST_F(StoreTest, EventListsOfAllMacrosComeInPlayOrder) {
    auto store = open();
    const int64_t a = store->addMacroProfile("A");
    const int64_t empty = store->addMacroProfile("Empty");
    const int64_t b = store->addMacroProfile("B");
    // Events are written out of index order; b has two events at index 1, written 20 then 30.
    ASSERT_GT(store->addMacroRecord({0, b, 3, 2, 7, "G"}), 0);
    ASSERT_GT(store->addMacroRecord({0, a, 2, 1, 5, "B"}), 0);
    ASSERT_GT(store->addMacroRecord({0, b, 2, 0, 7, "G"}), 0);
    ASSERT_GT(store->addMacroRecord({0, a, 1, 0, 10, "10"}), 0);
    ASSERT_GT(store->addMacroRecord({0, b, 1, 1, 20, "20"}), 0);
    ASSERT_GT(store->addMacroRecord({0, b, 1, 1, 30, "30"}), 0);

    // The stale entry for macro 99 is not kept: the result holds exactly the three stored macros.
    std::vector<MacroEventList> lists{{99, {}}};
    ASSERT_TRUE(store->queryMacroEventLists(lists));
    std::vector<std::string> seen;
    for (const MacroEventList& macro : lists) {
        std::string line = std::to_string(macro.macroId) + ":";
        for (const MacroEventList::Event& e : macro.events) {
            line += " " + std::to_string(e.recordType) + "/" + std::to_string(e.recordValue);
        }
        seen.push_back(line);
    }
    // a's events sort by index (type 1 at index 0, then type 2 at index 1), and b's two index-1
    // events keep their write order.
    EXPECT_EQ(seen,
              (std::vector<std::string>{std::to_string(a) + ": 1/10 2/5", std::to_string(empty) + ":",
                                        std::to_string(b) + ": 2/7 1/20 1/30 3/7"}));
}

TEST_F(StoreTest, SavedEventListsComeBackPerMacroInListOrder) {
    auto store = open();
    const int64_t a = store->addMacroProfile("A");
    const int64_t b = store->addMacroProfile("B");
    const MacroInfo infoA{a, 0, 0, 0, ""};
    const MacroInfo infoB{b, 0, 2, 30, ""};

    // Each save replaces the macro's event list and numbers the events by list position from 0.
    ASSERT_TRUE(store->saveMacroRecords(infoA, {event(2, 4, "A"), event(1, 50, "50")}));
    ASSERT_TRUE(store->saveMacroRecords(infoB, {event(4, 1, "[MOUSE DOWN] Left Button")}));
    ASSERT_TRUE(
        store->saveMacroRecords(infoA, {event(2, 5, "B"), event(1, 10, "10"), event(3, 5, "B")}));
    ASSERT_TRUE(store->saveMacroRecords(
        infoB, {event(4, 1, "[MOUSE DOWN] Left Button"), event(5, 1, "[MOUSE UP] Left Button")}));

    std::vector<RecordInfo> eventsA;
    std::vector<RecordInfo> eventsB;
    ASSERT_EQ(store->queryMacroRecord(a, eventsA), 3);
    ASSERT_EQ(store->queryMacroRecord(b, eventsB), 2);
    // Macro a is id 1 and b is id 2; A's list is the one from the second save, not the first.
    EXPECT_EQ(describe(eventsA), (std::vector<std::string>{"1:0:2:5:B", "1:1:1:10:10", "1:2:3:5:B"}));
    EXPECT_EQ(describe(eventsB), (std::vector<std::string>{"2:0:4:1:[MOUSE DOWN] Left Button",
                                                           "2:1:5:1:[MOUSE UP] Left Button"}));
    EXPECT_LT(eventsA[0].recordId, eventsA[1].recordId);
    // Five is the total over all macros, 3 for A and 2 for B, so the earlier lists were replaced
    // rather than appended.
    EXPECT_EQ(store->getRecordCount(), 5);
    MacroInfo readB;
    ASSERT_TRUE(store->queryMacroInfo(b, readB));
    // The save also stored infoB's delay settings, while the empty name in infoB left the macro's
    // name "B".
    EXPECT_EQ(readB.delayType, 2);
    EXPECT_EQ(readB.delayTime, 30);
    EXPECT_EQ(readB.macroName, "B");

    // An empty list removes all of A's events: 5 - 3 = 2.
    ASSERT_TRUE(store->saveMacroRecords(infoA, {}));
    EXPECT_EQ(store->getRecordCount(), 2);

    // Single-event insert and removal.
    EXPECT_GT(store->addMacroRecord({0, a, 1, 0, 100000, "100000"}), 0);
    EXPECT_EQ(store->getRecordCount(), 3);
    // Deleting by macro id removes both of b's events: 3 - 2 = 1.
    ASSERT_TRUE(store->deleteMacroRecord(b));
    EXPECT_EQ(store->getRecordCount(), 1);
}

TEST_F(StoreTest, DeletingAMacroDeletesItsEventsAndFreesItsKeys) {
    auto store = open();
    const int64_t keep = store->addMacroProfile("Keep");
    const int64_t gone = store->addMacroProfile("Gone");
    ASSERT_TRUE(store->saveMacroRecords({keep, 0, 0, 0, ""}, {event(2, 4, "A")}));
    ASSERT_TRUE(store->saveMacroRecords({gone, 0, 0, 0, ""}, {event(2, 5, "B"), event(3, 5, "B")}));
    constexpr int64_t kMacro = 4;
    constexpr int64_t kKeyFunction = 3;
    // Field order is key id, layer, profile, key, type, value, value 2, value 3, description; key
    // 7 uses type 3 with a value equal to gone's id.
    const ProfileKey bound[] = {
        {0, 0, 1, 4, kMacro, gone, 1, 1, "Gone"},
        {0, 1, 2, 5, kMacro, gone, 2, 3, "Gone"},
        {0, 0, 1, 6, kMacro, keep, 1, 1, "Keep"},
        {0, 0, 1, 7, kKeyFunction, gone, 0, 0, "key code equal to the macro id"},
    };
    for (const ProfileKey& key : bound) {
        ASSERT_NE(store->addKeyProfile(key), 0);
    }

    ASSERT_TRUE(store->deleteMacroProfile(gone));
    std::vector<MacroInfo> macros;
    ASSERT_EQ(store->queryAllMacroData(macros), 1);
    EXPECT_EQ(macros[0].macroId, keep);
    EXPECT_EQ(store->getRecordCount(), 1);
    // Only rows with type 4 and gone's id are removed; key 7 stays because its type differs.
    EXPECT_EQ(raw().rows(R"(SELECT "keyvalue" FROM "t_keyprofile" ORDER BY "keyId")"),
              (std::vector<std::string>{"6", "7"}));

    // The identifier is given out again and no key plays the new macro.
    ASSERT_EQ(store->addMacroProfile("New"), gone);
    EXPECT_EQ(raw().count(R"("t_keyprofile" WHERE "macroType" = 4 AND "macroValue" = 2)"), 0);
}

TEST_F(StoreTest, RenamingAMacroRenamesTheKeysThatPlayIt) {
    auto store = open();
    const int64_t renamed = store->addMacroProfile("Old");
    const int64_t other = store->addMacroProfile("Other");
    constexpr int64_t kMacro = 4;
    constexpr int64_t kKeyFunction = 3;
    // Same four keys as the delete test; the type-3 key whose value matches the id must keep its
    // description.
    const ProfileKey keys[] = {
        {0, 0, 1, 4, kMacro, renamed, 1, 1, "Old"},
        {0, 1, 2, 5, kMacro, renamed, 2, 3, "Old"},
        {0, 0, 1, 6, kMacro, other, 1, 1, "Other"},
        {0, 0, 1, 7, kKeyFunction, renamed, 0, 0, "key code equal to the macro id"},
    };
    for (const ProfileKey& key : keys) {
        ASSERT_NE(store->addKeyProfile(key), 0);
    }
    ASSERT_TRUE(store->updateMacroProfileName(renamed, "New"));
    // Only the two type-4 rows playing the renamed macro change their description.
    EXPECT_EQ(raw().rows(R"(SELECT "macroDesc" FROM "t_keyprofile" ORDER BY "keyId")"),
              (std::vector<std::string>{"New", "New", "Other", "key code equal to the macro id"}));
}

}  // namespace
}  // namespace storetest
