// Profiles through the core: the list, the names the program gives, adding, renaming and
// removing, the changes refused and a write the store refuses. No profile change sends anything.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Core/KeyAssignmentModel.h"
#include "Core/ProfileModel.h"
#include "CoreFixture.h"
#include "SQLite/SettingKeys.h"
#include "SqlDenial.h"

namespace {

using korvelin::EditResult;
using korvelin::Profile;

class ProfileModelTest : public coretest::CoreTest {
protected:
    void SetUp() override {
        storetest::SqlDenial::install();  // before the store opens
        CoreTest::SetUp();
    }

    // Every test reaches the profile model through the core's accessor, so a test sees the same
    // model the rest of the core uses.
    korvelin::ProfileModel& profiles() { return core().profiles(); }
};

TEST_F(ProfileModelTest, ProfilesAreAddedRenamedAndRemovedWithFreeCanonicalNames) {
    EXPECT_EQ(profiles().list(), (std::vector<Profile>{{1, "Configuration File 1"}}));
    // With one profile present, the proposed name uses the next count, 1 + 1 = 2.
    EXPECT_EQ(profiles().newProfileName(), "Configuration File 2");
    const korvelin::ProfileAdded second = profiles().add("Configuration File 2");
    ASSERT_EQ(second.result, EditResult::done);
    // Only the first profile is known to have id 1, so the test checks only that the new id is
    // above it rather than asserting an exact value.
    EXPECT_GT(second.id, 1);

    // The count after the addition names the next one unless that name is taken.
    EXPECT_EQ(profiles().rename(second.id, "Configuration File 3"), EditResult::done);
    // Two profiles give the candidate 2 + 1 = 3, but the renamed profile holds "Configuration File
    // 3", so the model moves on to 4.
    EXPECT_EQ(profiles().newProfileName(), "Configuration File 4");
    EXPECT_EQ(profiles().rename(second.id, "Games"), EditResult::done);
    // Once the rename to "Games" frees "Configuration File 3", the count-based candidate 3 is free
    // again and is proposed.
    EXPECT_EQ(profiles().newProfileName(), "Configuration File 3");
    EXPECT_EQ(profiles().list(),
              (std::vector<Profile>{{1, "Configuration File 1"}, {second.id, "Games"}}));

    // Removing a profile removes its key assignments with it.
    korvelin::KeyAssignment disabled;
    disabled.keyCode = 4;
    disabled.kind = MacroType::disabled;
    disabled.value = 1;
    // A disabled assignment on key code 4 gives the second profile a stored assignment, so the
    // removal below has something of its own to delete.
    ASSERT_EQ(core().keys().assign(second.id, disabled), EditResult::done);
    settled();
    // Settling first and then clearing the keyboard's observations leaves the final downloads()
    // check covering only what the removal sends.
    keyboard_.clearObservations();
    EXPECT_EQ(profiles().remove(second.id), EditResult::done);
    // Only the top layer is checked for leftovers, since that is the layer the assignment above
    // landed on.
    EXPECT_TRUE(core().keys().assignments(second.id, korvelin::KeyLayer::top).empty());
    EXPECT_EQ(profiles().list(), (std::vector<Profile>{{1, "Configuration File 1"}}));
    EXPECT_TRUE(downloads().empty());
}

TEST_F(ProfileModelTest, BlankNamesUnknownProfilesAndTheLastProfileAreRefused) {
    const std::vector<Profile> before = profiles().list();
    struct Case {
        const char* name;
        EditResult result;
    };
    // A braced initializer list evaluates its elements left to right, so the calls run in this
    // order, and "remove the last profile" runs only after every earlier call was refused and
    // profile 1 is still the only one; id 7 was never created.
    const Case cases[] = {
        {"add empty", profiles().add("").result},
        {"add blanks", profiles().add(" \t ").result},
        {"rename to empty", profiles().rename(1, "")},
        {"rename to blanks", profiles().rename(1, "   ")},
        {"rename a profile that is not there", profiles().rename(7, "Seven")},
        {"remove a profile that is not there", profiles().remove(7)},
        {"remove the last profile", profiles().remove(1)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, EditResult::invalid) << c.name;
    }
    // Comparing against the list taken before the calls shows that no refused call renamed, added
    // or removed anything partway.
    EXPECT_EQ(profiles().list(), before);
    EXPECT_TRUE(downloads().empty());
}

TEST_F(ProfileModelTest, TheStoredSelectionIsANumberAsTheProgramWritesIt) {
    struct Case {
        const char* stored;
        std::optional<std::int64_t> read;
    };
    // Only plain positive decimals without a sign, leading zeros or spaces are read back. The
    // empty text, zero, negatives and a value too large for a 64-bit integer all read as no
    // selection.
    const Case cases[] = {
        {"2", 2},
        {"12", 12},
        {"", std::nullopt},
        {"02", std::nullopt},
        {"+2", std::nullopt},
        {"2 ", std::nullopt},
        {"-1", std::nullopt},
        {"0", std::nullopt},
        {"two", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same setting before reading it, and ASSERT stops the test if
        // the store write itself fails, since the read would then test stale text.
        ASSERT_TRUE(
            store().setConfigData(setting::kSettingsProfile, setting::kCurrentProfile, c.stored));
        EXPECT_EQ(profiles().storedSelection(), c.read) << '"' << c.stored << '"';
    }
}

TEST_F(ProfileModelTest, RefusedWritesLeaveTheProfilesAsTheyWere) {
    // The second profile is added before the store is reopened, so the refused rename and removal
    // have a real row to act on.
    const korvelin::ProfileAdded second = profiles().add("Second");
    ASSERT_EQ(second.result, EditResult::done);
    // A connection of its own, whose statements are not prepared yet.
    core().openStore(DeviceSQLite::kFactoryLanguage);
    ASSERT_TRUE(core().storeOpen());
    const std::vector<Profile> before = profiles().list();
    {
        // The scope refuses INSERTs into t_profile only until the end of its block, so each block
        // denies exactly one kind of write.
        storetest::SqlDenial::Scope denial(SQLITE_INSERT, "t_profile");
        const korvelin::ProfileAdded added = profiles().add("Third");
        EXPECT_EQ(added.result, EditResult::notStored);
        // An id of 0 reports that no row was created when the insert is refused.
        EXPECT_EQ(added.id, 0);
    }
    {
        storetest::SqlDenial::Scope denial(SQLITE_UPDATE, "t_profile");
        EXPECT_EQ(profiles().rename(second.id, "Games"), EditResult::notStored);
    }
    {
        storetest::SqlDenial::Scope denial(SQLITE_DELETE, "t_profile");
        EXPECT_EQ(profiles().remove(second.id), EditResult::notStored);
    }
    // The list matches the one read before the denials, so a refused write leaves neither a
    // partial row nor a changed name.
    EXPECT_EQ(profiles().list(), before);
    EXPECT_TRUE(downloads().empty());
}

}  // namespace
