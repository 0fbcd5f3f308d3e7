// The lighting effects through the core: the selected effect and each effect's parameters as
// stored and as the keyboard decodes them, the changes that are refused, and refused writes.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

#include "Core/LightingModel.h"
#include "CoreFixture.h"
#include "SqlDenial.h"

namespace {

using korvelin::ChosenBy;
using korvelin::EditResult;
using korvelin::LightingModel;
using korvelin::LightingSettings;
using storetest::SqlDenial;

// The factory record of every effect but 10 (direction 3).
constexpr LightingSettings factory(std::int64_t effect) {
    // The effect field takes the argument as given, so factory(-1) and factory(kEffectCount) also
    // build settings for the refused cases. The flag true reaches the keyboard as 1.
    return {effect, 202, 81, 0, true, 15, 12, effect == 10 ? LightingModel::kDirectionDown : 0};
}

class LightingModelTest : public coretest::CoreTest {
protected:
    // Installed once for the whole suite, before the first test's SetUp runs.
    static void SetUpTestSuite() { SqlDenial::install(); }

    LightingModel& lighting() { return core().lighting(); }
    // Reads the raw stored record of an effect in the current profile. A failed query is reported
    // with the effect and returns r as default-built.
    lightData record(std::int64_t effect) {
        lightData r;
        EXPECT_TRUE(store().queryLightInfo(core().currentProfile(), effect, r)) << effect;
        return r;
    }
    // Runs SQL on the store file through a connection of its own (another program).
    void otherProgram(const char* sql) {
        sqlite3* other = nullptr;
        // Opens the same file the core's store uses, so the core meets the change as another
        // program's write.
        ASSERT_EQ(sqlite3_open(store().filePath().c_str(), &other), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(other);
    }
    // Making a stored user scheme active lets a test see whether a lighting change switches the
    // active light back to kActiveLightEffect.
    std::int64_t addScheme() {
        const std::int64_t id = store().addUserLight(1, "User light 1");
        EXPECT_GT(id, 0);
        return id;
    }
    // Clears what SetUp sent.
    void quiet() {
        settled();
        keyboard_.clearObservations();
    }
};

TEST_F(LightingModelTest, ChoosingAnEffectStoresSendsAndRecordsOnlyTheUsersChoice) {
    const std::int64_t scheme = addScheme();
    core().setActiveLight(scheme);
    quiet();
    // Effect 11 is the selection the factory records hold.
    EXPECT_EQ(lighting().selectedEffect(), 11) << "the factory selection";

    // A choice by the program stores and sends the effect, but the user's active scheme stays as
    // it was.
    EXPECT_EQ(lighting().selectEffect(3, ChosenBy::program), EditResult::done);
    EXPECT_EQ(lighting().selectedEffect(), 3);
    EXPECT_EQ(core().activeLight(), scheme) << "marking the stored effect is not a choice";
    EXPECT_EQ(downloads(), (std::vector<std::string>{"lighting"}));
    EXPECT_EQ(keyboard_.memory().lightMode, (vkb::LightModeValues{3, 202, 81, 0, 1, 15, 12, 0}));

    // Only a user's choice makes the effects the active light.
    EXPECT_EQ(lighting().selectEffect(10, ChosenBy::user), EditResult::done);
    EXPECT_EQ(core().activeLight(), korvelin::KeyboardCore::kActiveLightEffect);
    settled();
    EXPECT_EQ(keyboard_.memory().lightMode, (vkb::LightModeValues{10, 202, 81, 0, 1, 15, 12, 3}));
    EXPECT_EQ(lighting().settings(10), factory(10));

    core().setActiveLight(scheme);
    keyboard_.clearObservations();
    // Sending as the user's choice records that choice and sends the lighting, even though no
    // setting changed.
    lighting().send(ChosenBy::user);
    EXPECT_EQ(downloads(), (std::vector<std::string>{"lighting"}));
    EXPECT_EQ(core().activeLight(), korvelin::KeyboardCore::kActiveLightEffect);
}

TEST_F(LightingModelTest, AChangeIsStoredInItsBytesAndSentAsTheUsersLighting) {
    ASSERT_EQ(lighting().selectEffect(3, ChosenBy::program), EditResult::done);
    core().setActiveLight(addScheme());
    quiet();
    // Red 255 with direction up; the keyboard receives direction up as 2 and the false flag as 0.
    const LightingSettings next{3, 255, 0, 0, false, 15, 12, LightingModel::kDirectionUp};
    EXPECT_EQ(lighting().change(3, next), EditResult::done);
    EXPECT_EQ(lighting().settings(3), next);
    const lightData stored = record(3);
    // Byte 0 is skipped. The colour fills bytes 1 to 3, brightness byte 9, speed byte 10 and
    // direction byte 11 (2 for up).
    EXPECT_EQ(std::vector<int>(stored.data.begin() + 1, stored.data.end()),
              (std::vector<int>{255, 0, 0, 0, 0, 0, 0, 0, 15, 12, 2}));
    EXPECT_EQ(downloads(), (std::vector<std::string>{"lighting"}));
    EXPECT_EQ(keyboard_.memory().lightMode, (vkb::LightModeValues{3, 255, 0, 0, 0, 15, 12, 2}));
    EXPECT_EQ(core().activeLight(), korvelin::KeyboardCore::kActiveLightEffect);
    EXPECT_EQ(lighting().settings(4), factory(4)) << "other effects keep theirs";
}

TEST_F(LightingModelTest, ChangesOutOfRangeAreRefusedAndNothingIsStoredOrSent) {
    ASSERT_EQ(lighting().selectEffect(3, ChosenBy::program), EditResult::done);
    quiet();
    struct Case {
        const char* name;
        std::int64_t effect;
        LightingSettings next;
    };
    // Starts from effect 3's factory settings and applies one edit, so each case breaks a single
    // field.
    const auto with = [](auto edit) {
        LightingSettings s = factory(3);
        edit(s);
        return s;
    };
    // "Settings of another effect" passes settings whose effect field is 4 as a change to effect
    // 3; the two must agree.
    const Case cases[] = {
        {"effect below 0", -1, factory(-1)},
        {"effect past the records", LightingModel::kEffectCount, factory(LightingModel::kEffectCount)},
        {"settings of another effect", 3, factory(4)},
        {"red above 255", 3, with([](LightingSettings& s) { s.red = 256; })},
        {"green below 0", 3, with([](LightingSettings& s) { s.green = -1; })},
        {"blue above 255", 3, with([](LightingSettings& s) { s.blue = 1000; })},
        {"brightness above 15", 3, with([](LightingSettings& s) { s.brightness = 16; })},
        {"speed below 0", 3, with([](LightingSettings& s) { s.speed = -1; })},
        {"direction past down", 3, with([](LightingSettings& s) { s.direction = 4; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lighting().change(c.effect, c.next), EditResult::invalid);
    }
    // An effect outside the records can neither be chosen nor read.
    for (std::int64_t effect : {-1, 21, 99}) {
        EXPECT_EQ(lighting().selectEffect(effect, ChosenBy::user), EditResult::invalid) << effect;
        EXPECT_EQ(lighting().settings(effect), std::nullopt) << effect;
    }
    EXPECT_EQ(lighting().settings(3), factory(3));
    EXPECT_EQ(lighting().selectedEffect(), 3);
    EXPECT_TRUE(downloads().empty());
}

TEST_F(LightingModelTest, AValueAnotherProgramStoredOutOfRangeIsKeptWhileOthersChange) {
    // The other program stores brightness 31 and byte 11 as 7, both beyond what change() accepts
    // as new values.
    otherProgram("UPDATE t_lightdata SET byte9 = 31, byte11 = 7 WHERE profId = 1 AND mode = 11");
    quiet();
    std::optional<LightingSettings> s = lighting().settings(11);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->brightness, 31);
    // Only the speed changes. The unchanged out-of-range brightness and byte 11 are written back
    // as they were instead of being refused.
    s->speed = 4;
    EXPECT_EQ(lighting().change(11, *s), EditResult::done);
    EXPECT_EQ(record(11).data[9], 31);
    EXPECT_EQ(record(11).data[10], 4);
    EXPECT_EQ(record(11).data[11], 7);
    EXPECT_EQ(downloads(), (std::vector<std::string>{"lighting"}));

    s->brightness = 20;  // a change to a value out of range is refused
    // The brightness now differs from the stored 31, so it is checked, and 20, above 15, is
    // refused. The stored 31 stays.
    EXPECT_EQ(lighting().change(11, *s), EditResult::invalid);
    EXPECT_EQ(record(11).data[9], 31);
}

TEST_F(LightingModelTest, AnEffectWithoutARecordCannotBeChosenNorChanged) {
    otherProgram("DELETE FROM t_lightdata WHERE profId = 1 AND mode = 5");
    quiet();
    // Without its record, effect 5 has no settings; nothing falls back to the factory values.
    EXPECT_EQ(lighting().settings(5), std::nullopt);
    EXPECT_EQ(lighting().selectEffect(5, ChosenBy::user), EditResult::invalid);
    EXPECT_EQ(lighting().change(5, factory(5)), EditResult::invalid);
    // The refused choice leaves the factory selection 11.
    EXPECT_EQ(lighting().selectedEffect(), 11);
    EXPECT_TRUE(downloads().empty());
}

TEST_F(LightingModelTest, AProfileWithoutRecordsGetsTheFactoryRecordsBackWithoutSending) {
    otherProgram("DELETE FROM t_lightdata WHERE profId = 1");
    quiet();
    // With no records at all, the selection reads as 0.
    EXPECT_EQ(lighting().selectedEffect(), 0);
    EXPECT_EQ(lighting().settings(11), std::nullopt);
    // Writes the factory record of every effect and the selection 11 back into the store, but
    // queues no download.
    EXPECT_EQ(lighting().restoreMissingRecords(), EditResult::done);
    EXPECT_EQ(lighting().selectedEffect(), 11);
    for (std::int64_t effect = 0; effect < LightingModel::kEffectCount; ++effect) {
        EXPECT_EQ(lighting().settings(effect), factory(effect)) << effect;
    }
    EXPECT_TRUE(downloads().empty());
}

TEST_F(LightingModelTest, ARefusedWriteChangesNothingAndSendsNothing) {
    const std::int64_t scheme = addScheme();
    core().setActiveLight(scheme);
    quiet();
    {
        // Within this block updates of t_lightdata are denied; both a change and a selection need
        // one.
        SqlDenial::Scope denial(SQLITE_UPDATE, "t_lightdata");
        LightingSettings next = factory(11);
        next.red = 1;
        EXPECT_EQ(lighting().change(11, next), EditResult::notStored);
        EXPECT_EQ(lighting().selectEffect(3, ChosenBy::user), EditResult::notStored);
    }
    EXPECT_EQ(lighting().settings(11), factory(11));
    EXPECT_EQ(lighting().selectedEffect(), 11);
    // The user's choice is recorded only with a stored change, so the scheme stays active.
    EXPECT_EQ(core().activeLight(), scheme);
    EXPECT_TRUE(downloads().empty());
}

}  // namespace
