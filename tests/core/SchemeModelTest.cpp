// The user lighting schemes through the core: the list, the key colours as stored and as the
// keyboard decodes them, the changes that are refused, and refused writes.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

#include "Catalogue/KeyCode.h"
#include "Core/SchemeModel.h"
#include "CoreFixture.h"
#include "SqlDenial.h"

namespace {

using korvelin::ChosenBy;
using korvelin::EditResult;
using korvelin::KeyColour;
using korvelin::RgbColour;
using korvelin::Scheme;
using korvelin::SchemeModel;
using storetest::SqlDenial;

// Key codes as the key catalogue uses them; litKeys reports lit keys under these same codes, so
// expectations can name them directly.
constexpr std::int64_t kCodeA = 4;
constexpr std::int64_t kCodeW = 26;
constexpr RgbColour kRed{255, 0, 0};
// Green at half strength, so litKeys packs it as 0x008000 rather than 0x00FF00.
constexpr RgbColour kGreen{0, 128, 0};

class SchemeModelTest : public coretest::CoreTest {
protected:
    // Installed once for the whole suite, before any test's SetUp opens the store, so a later
    // SqlDenial::Scope can refuse chosen statements.
    static void SetUpTestSuite() { SqlDenial::install(); }

    SchemeModel& schemes() { return core().schemes(); }
    // Wraps SchemeModel::add for tests that only need a valid scheme: a refused add is reported
    // with its name, and the id is returned either way.
    std::int64_t add(const std::string& name) {
        const SchemeModel::Added added = schemes().add(name);
        EXPECT_EQ(added.result, EditResult::done) << name;
        return added.id;
    }
    // The keys the keyboard was last sent with a colour other than black: code -> 0xRRGGBB.
    std::map<std::int64_t, std::uint32_t> litKeys() {
        std::map<std::int64_t, std::uint32_t> lit;
        // settled() waits until pending downloads have reached the keyboard, so this reads what
        // was last sent, not what is still queued.
        const auto colours = settled().memory().keyColours;
        EXPECT_TRUE(colours.has_value());
        // Walks every catalogued key and reads its colour at the key's light_index, so only
        // catalogued keys can appear. If no colours were sent, the expectation above fails and
        // every key counts as black, so the map comes back empty.
        for (const auto& [code, entry] : KB_108K_SuperKeyCodeMap()) {
            const std::uint32_t colour =
                colours ? (*colours)[static_cast<std::size_t>(entry.light_index)] : 0;
            if (colour != 0) {
                lit[code] = colour;
            }
        }
        return lit;
    }
    // Runs SQL on the store file through a connection of its own (another program), so the
    // core's connection has not prepared (and cached) the statements a test denies.
    void otherProgram(const char* sql) {
        // A statement that fails is reported with its SQL; the connection is closed whether or not
        // it succeeded.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(store().filePath().c_str(), &other), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(other);
    }
    // Lets the downloads started by setup finish, then forgets them, so downloads() afterwards
    // holds only what the test's own calls send.
    void quiet() {
        settled();
        keyboard_.clearObservations();
    }
};

TEST_F(SchemeModelTest, SchemesAreAddedListedAndRemovedWithoutSending) {
    quiet();
    // A fresh store has no schemes; further down, an empty name is refused without adding one.
    EXPECT_TRUE(schemes().list().empty());
    const std::int64_t first = add("User light 1");
    const std::int64_t second = add("User light 2");
    EXPECT_EQ(schemes().list(),
              (std::vector<Scheme>{{first, "User light 1"}, {second, "User light 2"}}));
    EXPECT_EQ(schemes().add("").result, EditResult::invalid);

    // Removing the scheme that is the active light makes lastChosen fall back to
    // kActiveLightEffect. A second remove of the same id is refused, and neither the adds nor the
    // removes send anything.
    core().setActiveLight(first);
    EXPECT_EQ(schemes().remove(first), EditResult::done);
    EXPECT_EQ(schemes().list(), (std::vector<Scheme>{{second, "User light 2"}}));
    EXPECT_EQ(schemes().lastChosen(), korvelin::KeyboardCore::kActiveLightEffect);
    EXPECT_EQ(schemes().remove(first), EditResult::invalid);
    EXPECT_TRUE(downloads().empty());
}

TEST_F(SchemeModelTest, AppliedColoursAreStoredInOneWriteAndSentAsTheUsersChoice) {
    const std::int64_t scheme = add("User light 1");
    quiet();
    const KeyColour colours[] = {{kCodeA, kRed}, {kCodeW, kGreen}};
    // One apply stores both keys, sends the colour table followed by the user lighting selection,
    // and records this scheme as the user's choice.
    EXPECT_EQ(schemes().apply(scheme, colours), EditResult::done);
    EXPECT_EQ(schemes().keyColours(scheme), (std::vector<KeyColour>{{kCodeA, kRed}, {kCodeW, kGreen}}));
    EXPECT_EQ(downloads(), (std::vector<std::string>{"colours", "user lighting"}));
    EXPECT_EQ(litKeys(),
              (std::map<std::int64_t, std::uint32_t>{{kCodeA, 0xFF0000}, {kCodeW, 0x008000}}));
    EXPECT_EQ(schemes().lastChosen(), scheme);

    // Black removes a key's colour; keys not named keep theirs.
    const KeyColour black[] = {{kCodeA, {}}};
    // A default RgbColour is black: applying it deletes key A's stored row rather than storing
    // zero, while W, not named, stays green.
    EXPECT_EQ(schemes().apply(scheme, black), EditResult::done);
    EXPECT_EQ(schemes().keyColours(scheme), (std::vector<KeyColour>{{kCodeW, kGreen}}));
    EXPECT_EQ(litKeys(), (std::map<std::int64_t, std::uint32_t>{{kCodeW, 0x008000}}));
}

TEST_F(SchemeModelTest, SelectingSendsAndRecordsOnlyTheUsersChoice) {
    const std::int64_t first = add("User light 1");
    const std::int64_t second = add("User light 2");
    const KeyColour colours[] = {{kCodeW, kGreen}};
    ASSERT_EQ(schemes().apply(second, colours), EditResult::done);
    core().setActiveLight(first);
    quiet();

    // Selected by the program, the scheme is sent but lastChosen still names the first scheme;
    // only a user selection records it. An id ten past the last is refused with nothing sent.
    EXPECT_EQ(schemes().select(second, ChosenBy::program), EditResult::done);
    EXPECT_EQ(litKeys(), (std::map<std::int64_t, std::uint32_t>{{kCodeW, 0x008000}}));
    EXPECT_EQ(schemes().lastChosen(), first);
    keyboard_.clearObservations();
    EXPECT_EQ(schemes().select(second, ChosenBy::user), EditResult::done);
    EXPECT_EQ(downloads(), (std::vector<std::string>{"colours", "user lighting"}));
    EXPECT_EQ(schemes().lastChosen(), second);
    keyboard_.clearObservations();
    EXPECT_EQ(schemes().select(second + 10, ChosenBy::user), EditResult::invalid);
    EXPECT_TRUE(downloads().empty());
}

TEST_F(SchemeModelTest, ResetClearsEveryStoredColourAndSends) {
    const std::int64_t scheme = add("User light 1");
    const KeyColour colours[] = {{kCodeA, kRed}, {kCodeW, kGreen}};
    ASSERT_EQ(schemes().apply(scheme, colours), EditResult::done);
    quiet();
    // Reset deletes every stored colour of the scheme and sends both tables, so the keyboard ends
    // with no lit key.
    EXPECT_EQ(schemes().reset(scheme), EditResult::done);
    EXPECT_TRUE(schemes().keyColours(scheme).empty());
    EXPECT_EQ(downloads(), (std::vector<std::string>{"colours", "user lighting"}));
    EXPECT_TRUE(litKeys().empty());
}

TEST_F(SchemeModelTest, RefusedChangesStoreAndSendNothing) {
    // The rows are written by a separate connection, so the core has not cached statements on
    // these tables. The key 4 row is what the final checks expect to survive unchanged.
    otherProgram(
        "INSERT INTO t_userlight_data (light_id, profile, name, speed, brightness) VALUES"
        " (1, 1, 'User light 1', 15, 15), (2, 1, 'User light 2', 15, 15);"
        "INSERT INTO t_userlight_leddata (light_id, keyvalue, rgbvalue) VALUES (1, 4, 16711680);");
    const std::int64_t scheme = 1;
    const std::int64_t other = 2;
    // Making the other scheme active lets the final lastChosen check show that no refused call
    // recorded scheme 1.
    core().setActiveLight(other);
    quiet();
    struct Case {
        const char* name;
        std::int64_t scheme;
        KeyColour key;
    };
    const Case cases[] = {
        {"no such scheme", scheme + 10, {kCodeW, kGreen}},
        {"key code 0", scheme, {0, kGreen}},
        {"red above 255", scheme, {kCodeW, {256, 0, 0}}},
        {"green below 0", scheme, {kCodeW, {0, -1, 0}}},
        {"blue above 255", scheme, {kCodeW, {0, 0, 300}}},
    };
    // Each case pairs a valid key A colour with one bad entry. apply must refuse the whole call,
    // which the final check confirms by finding key A still at its old colour.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The valid colour in the same call is not stored either.
        const KeyColour colours[] = {{kCodeA, kGreen}, c.key};
        EXPECT_EQ(schemes().apply(c.scheme, colours), EditResult::invalid);
    }
    EXPECT_EQ(schemes().reset(scheme + 10), EditResult::invalid);
    {
        // With deletes from the colour table refused, reset reports notStored instead of invalid.
        SqlDenial::Scope denial(SQLITE_DELETE, "t_userlight_leddata");
        EXPECT_EQ(schemes().reset(scheme), EditResult::notStored);
    }
    {
        // The first key's old colour is removed before the second key's insert is refused.
        SqlDenial::Scope denial(SQLITE_INSERT, "t_userlight_leddata");
        const KeyColour colours[] = {{kCodeA, kGreen}, {kCodeW, kGreen}};
        // Although key A's old row is removed first, the final check still finds it, so nothing of
        // the refused apply remains.
        EXPECT_EQ(schemes().apply(scheme, colours), EditResult::notStored);
    }
    {
        SqlDenial::Scope denial(SQLITE_INSERT, "t_userlight_data");
        EXPECT_EQ(schemes().add("User light 3").result, EditResult::notStored);
    }
    // After all the refusals the store and keyboard are as prepared: one colour, two schemes, the
    // other scheme chosen and no downloads.
    EXPECT_EQ(schemes().keyColours(scheme), (std::vector<KeyColour>{{kCodeA, kRed}}));
    EXPECT_EQ(schemes().list().size(), 2u);
    EXPECT_EQ(schemes().lastChosen(), other);
    EXPECT_TRUE(downloads().empty());
}

}  // namespace
