// Profiles, key assignments, settings, the per-profile factory fills, reset and row identifiers.

#include <functional>

#include "SqlDenial.h"
#include "StoreFixture.h"

namespace storetest {
namespace {

// Every column but keyId, in keyId order, so rows compare without depending on row identifiers.
constexpr const char* kAssignments =
    R"(SELECT "profId", "fnlayerId", "keyvalue", "macroType", "macroValue", "macro2Value", "macro3Value", "macroDesc" FROM "t_keyprofile" ORDER BY "keyId")";

// The fifteen per-profile settings the lighting fill writes, in the order they are inserted.
const std::vector<std::string> kProfileSettingKeys{
    "report_rate",      "dpi_switch_config", "dpi_index",        "dpi_group0_value", "dpi_group1_value",
    "dpi_group2_value", "dpi_group3_value",  "dpi_group4_value", "dpi_group5_value", "dpi_group0_rgb",
    "dpi_group1_rgb",   "dpi_group2_rgb",    "dpi_group3_rgb",   "dpi_group4_rgb",   "dpi_group5_rgb"};

ProfileKey assignment(int64_t profile, int64_t layer, int64_t key, int64_t type, int64_t value,
                      const std::string& desc = "x") {
    // Leaves the key id 0 and both extra values 0.
    return ProfileKey{0, layer, profile, key, type, value, 0, 0, desc};
}

TEST_F(StoreTest, AddKeyProfileReplacesRemovesAndIgnoresAsTheRulesSay) {
    struct Case {
        const char* name;
        std::vector<ProfileKey> writes;
        std::vector<std::string> rows;  // the table afterwards
    };
    // Each case starts from an emptied table; rows lists the expected table afterwards in
    // kAssignments form.
    const Case cases[] = {
        {"replace leaves one row with the new values",
         {assignment(1, 0, 4, 3, 5, "B"), assignment(1, 0, 4, 2, 1, "off")},
         {"1|0|4|2|1|0|0|off"}},
        {"value 0 removes the row", {assignment(1, 0, 4, 3, 5), assignment(1, 0, 4, 3, 0)}, {}},
        {"layers are independent",
         {assignment(1, 0, 4, 3, 5, "top"), assignment(1, 1, 4, 3, 6, "fn"), assignment(1, 1, 4, 3, 0)},
         {"1|0|4|3|5|0|0|top"}},
        {"profiles are independent",
         {assignment(1, 0, 4, 3, 5, "one"), assignment(2, 0, 4, 3, 6, "two"),
          assignment(2, 0, 4, 3, 7, "two'")},
         {"1|0|4|3|5|0|0|one", "2|0|4|3|7|0|0|two'"}},
        {"key 0 changes nothing", {assignment(1, 0, 0, 3, 5)}, {"1|0|0|9|9|0|0|stored"}},
    };
    auto store = open();
    for (const Case& c : cases) {
        raw().exec(R"(DELETE FROM "t_keyprofile")");
        // The seeded row is profile 1, layer 0, key 0, to show that a write with key 0 neither
        // replaces nor removes it.
        if (std::string(c.name) == "key 0 changes nothing") {
            raw().exec(R"(INSERT INTO "t_keyprofile" VALUES (1, 1, 0, 0, 9, 9, 0, 0, 'stored'))");
        }
        for (const ProfileKey& write : c.writes) {
            const int64_t id = store->addKeyProfile(write);
            // A write with key 0 or value 0 returns kNothingStored; a value-0 write still removes
            // the matching row, as the second case shows.
            if (write.keyValue != 0 && write.macroValue != 0) {
                EXPECT_GT(id, 0) << c.name;
            } else {
                EXPECT_EQ(id, DeviceSQLite::kNothingStored) << c.name;  // stored nothing, no failure
            }
        }
        EXPECT_EQ(raw().rows(kAssignments), c.rows) << c.name;
    }
}

// Several assignments (a key and its copy on the other layer) are stored together or not at all.
TEST_F(StoreTest, SaveKeyProfilesStoresAllOrNothing) {
    // Installed before open() so the Scope below can refuse an insert into the key table.
    SqlDenial::install();
    auto store = open();
    // Profile 1's key 4 holds the same assignment on layer 0 and layer 1.
    raw().exec(R"(INSERT INTO "t_keyprofile" VALUES (1, 1, 0, 4, 3, 175, 0, 0, 'Fn'))");
    raw().exec(R"(INSERT INTO "t_keyprofile" VALUES (2, 1, 1, 4, 3, 175, 0, 0, 'Fn'))");
    const std::vector<std::string> before = raw().rows(kAssignments);
    // Removing the Fn copy on the Fn layer goes through before the top layer's insert fails.
    const std::vector<ProfileKey> change{assignment(1, 1, 4, 3, 0),
                                         assignment(1, 0, 4, 6, 1, "Left Click")};
    {
        SqlDenial::Scope denial(SQLITE_INSERT, "t_keyprofile");
        EXPECT_FALSE(store->saveKeyProfiles(change));
    }
    // The layer-1 removal that went through before the failure was undone too.
    EXPECT_EQ(raw().rows(kAssignments), before);

    EXPECT_TRUE(store->saveKeyProfiles(change));
    EXPECT_EQ(raw().rows(kAssignments), (std::vector<std::string>{"1|0|4|6|1|0|0|Left Click"}));
    // An empty list stores nothing and still succeeds.
    EXPECT_TRUE(store->saveKeyProfiles({}));
}

TEST_F(StoreTest, RunAllOrNothingKeepsEveryStepOrNone) {
    SqlDenial::install();
    auto store = open();
    const std::vector<std::string> before = raw().rows(R"(SELECT "profId", "name" FROM "t_profile")");
    // A step that fails, and steps that report failure, undo the all-or-nothing operations
    // nested before them.
    {
        SqlDenial::Scope denial(SQLITE_INSERT, "t_keyprofile");
        // Adding the profile and filling its lighting succeed, then the refused insert makes the
        // save fail, and both earlier steps are rolled back.
        EXPECT_FALSE(store->runAllOrNothing([&] {
            const int64_t profile = store->addProfile("Imported");
            return profile > 0 && store->writeLightProfile(profile) &&
                   store->saveKeyProfiles(std::vector<ProfileKey>{assignment(profile, 0, 4, 2, 1)});
        }));
    }
    // A callback that returns false also undoes a profile it added.
    EXPECT_FALSE(store->runAllOrNothing([&] {
        EXPECT_GT(store->addProfile("Refused"), 0);
        return false;
    }));
    EXPECT_EQ(raw().rows(R"(SELECT "profId", "name" FROM "t_profile")"), before);
    EXPECT_EQ(raw().rows(R"(SELECT COUNT(*) FROM "t_lightdata" WHERE "profId" <> 1)"),
              (std::vector<std::string>{"0"}));

    int64_t added = 0;
    EXPECT_TRUE(store->runAllOrNothing([&] {
        added = store->addProfile("Imported");
        return added > 0 && store->writeLightProfile(added) &&
               store->saveKeyProfiles(std::vector<ProfileKey>{assignment(added, 0, 4, 2, 1)});
    }));
    EXPECT_EQ(raw().rows(kAssignments),
              (std::vector<std::string>{std::to_string(added) + "|0|4|2|1|0|0|x"}));
    // 21 lighting rows, one for each factory mode 0 to 20.
    EXPECT_EQ(
        raw().rows(R"(SELECT COUNT(*) FROM "t_lightdata" WHERE "profId" = )" + std::to_string(added)),
        (std::vector<std::string>{"21"}));
}

TEST_F(StoreTest, KeyAssignmentQueriesReadEveryField) {
    auto store = open();
    // Layer 1, profile 2, key 41, type 4, value 3, extra values 2 and 7.
    const ProfileKey written{0, 1, 2, 41, 4, 3, 2, 7, "Macro one"};
    const int64_t id = store->addKeyProfile(written);
    ASSERT_NE(store->addKeyProfile(assignment(2, 1, 5, 3, 9)), 0);
    ASSERT_NE(store->addKeyProfile(assignment(2, 0, 6, 3, 9)), 0);

    ProfileKey read;
    // Arguments are profile, layer and key.
    ASSERT_TRUE(store->queryKeyProfile(2, 1, 41, read));
    EXPECT_EQ(std::tie(read.keyId, read.fnlayerId, read.profId, read.keyValue, read.macroType,
                       read.macroValue, read.macro2Value, read.macro3Value, read.macroDesc),
              std::tie(id, written.fnlayerId, written.profId, written.keyValue, written.macroType,
                       written.macroValue, written.macro2Value, written.macro3Value, written.macroDesc));
    ProfileKey untouched = read;
    // The same key on layer 0 has no row, so the lookup fails and leaves the record's key id
    // unchanged.
    EXPECT_FALSE(store->queryKeyProfile(2, 0, 41, untouched));
    EXPECT_EQ(untouched.keyId, read.keyId);

    std::vector<ProfileKey> layer;
    // Lists only layer 1 of profile 2 in write order, so key 6 on layer 0 is left out.
    ASSERT_TRUE(store->queryKeysProfile(2, 1, layer));
    ASSERT_EQ(layer.size(), 2u);
    EXPECT_EQ(layer[0].keyValue, 41);
    EXPECT_EQ(layer[1].keyValue, 5);
}

TEST_F(StoreTest, SettingsWriteUpdateAndRead) {
    auto store = open();
    // Updating a key that has no row succeeds but creates none, and reading a missing key gives
    // "".
    EXPECT_TRUE(store->updateConfigData(1, "missing", "7"));
    EXPECT_EQ(store->getConfigData(1, "missing"), "");

    // writeConfigData appends a row each time, and getConfigData returns the first row's value;
    // profile 1 starts with language 1033.
    EXPECT_TRUE(store->writeConfigData(2, "language", "2052"));
    EXPECT_TRUE(store->writeConfigData(2, "language", "1028"));
    EXPECT_EQ(raw().count(R"("t_configdata" WHERE "profId" = 2)"), 2);
    EXPECT_EQ(store->getConfigData(2, "language"), "2052");
    EXPECT_EQ(store->getConfigData(1, "language"), "1033");

    // The update reaches both rows of the key.
    EXPECT_TRUE(store->updateConfigData(2, "language", "1033"));
    EXPECT_EQ(raw().rows(R"(SELECT "value" FROM "t_configdata" WHERE "profId" = 2)"),
              (std::vector<std::string>{"1033", "1033"}));
    EXPECT_EQ(store->getConfigData(1, "gamemode"), "0");

    // Values are bound, never part of the statement.
    const std::string hostile = "x'); DROP TABLE \"t_profile\"; --";
    EXPECT_TRUE(store->writeConfigData(1, hostile, hostile));
    EXPECT_EQ(store->getConfigData(1, hostile), hostile);
    EXPECT_EQ(raw().count("t_profile"), 1);
}

TEST_F(StoreTest, SetConfigDataUpdatesTheRowsOrInsertsOne) {
    auto store = open();
    // Splices the key into the SQL text; only fixed literal keys are passed to it.
    const auto values = [this](const char* key) {
        return raw().rows(
            std::string(R"(SELECT "profId", "value" FROM "t_configdata" WHERE "key" = ')") + key +
            "' ORDER BY \"keyId\"");
    };
    // The second call updates profile 1's single row instead of adding one.
    EXPECT_TRUE(store->setConfigData(1, "currentprofile", "2"));
    EXPECT_TRUE(store->setConfigData(1, "currentprofile", "3"));
    EXPECT_EQ(values("currentprofile"), std::vector<std::string>{"1|3"});
    // Another profile's row of the same key is its own.
    EXPECT_TRUE(store->setConfigData(2, "currentprofile", "5"));
    EXPECT_EQ(values("currentprofile"), (std::vector<std::string>{"1|3", "2|5"}));
    // Every row of the key is updated, none added.
    ASSERT_TRUE(store->writeConfigData(3, "activelight", "1"));
    ASSERT_TRUE(store->writeConfigData(3, "activelight", "2"));
    EXPECT_TRUE(store->setConfigData(3, "activelight", "0"));
    EXPECT_EQ(values("activelight"), (std::vector<std::string>{"3|0", "3|0"}));

    const std::string hostile = "x'); DROP TABLE \"t_profile\"; --";
    EXPECT_TRUE(store->setConfigData(1, hostile, hostile));
    EXPECT_EQ(store->getConfigData(1, hostile), hostile);
    EXPECT_EQ(raw().count("t_profile"), 1);
}

TEST_F(StoreTest, ProfilesAddRenameAndList) {
    auto store = open();
    EXPECT_EQ(store->addProfile("Second"), 2);
    EXPECT_TRUE(store->updateProfileName(2, "Renamed"));
    // Renaming a profile that does not exist still reports success.
    EXPECT_TRUE(store->updateProfileName(9, "Nobody"));
    // A row with a NULL name, inserted directly, lists with an empty name.
    raw().exec(R"(INSERT INTO "t_profile" VALUES (3, NULL))");

    // The list is appended to: the caller's entry stays at index 0, followed by the three stored
    // profiles.
    std::vector<ProfileData> list{{42, "kept"}};
    ASSERT_TRUE(store->queryProfileList(list));
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].name, "kept");
    EXPECT_EQ(list[1].profId, 1);
    EXPECT_EQ(list[1].name, "Configuration File 1");
    EXPECT_EQ(list[2].name, "Renamed");
    EXPECT_EQ(list[3].profId, 3);
    EXPECT_EQ(list[3].name, "");
}

TEST_F(StoreTest, LightingFillWritesFactoryEffectsAndSettingsOnce) {
    auto store = open();
    ASSERT_TRUE(store->writeLightProfile(1));
    // The second fill adds nothing, so there are still 21 lighting rows.
    ASSERT_TRUE(store->writeLightProfile(1));
    EXPECT_EQ(raw().count("t_profile"), 1);
    EXPECT_EQ(raw().count("t_lightdata"), 21);
    // The 13 rows present after open() are the application-wide settings; the fill adds the 15
    // per-profile ones after them.
    EXPECT_EQ(raw().rows(R"(SELECT "key" FROM "t_configdata" WHERE "keyId" > 13)"), kProfileSettingKeys);
    EXPECT_EQ(raw().rows(R"(SELECT "value" FROM "t_configdata" WHERE "keyId" > 13)"),
              (std::vector<std::string>{"0", "15", "1", "12", "24", "32", "50", "100", "160", "16777215",
                                        "255", "65280", "16711680", "1676960", "16711935"}));
    for (int64_t mode = 0; mode <= 20; ++mode) {
        lightData light;
        ASSERT_TRUE(store->queryLightInfo(1, mode, light)) << mode;
        // Element 0 equals the mode, element 11 is 3 only for mode 10, and only mode 11 is marked.
        const std::array<uint8_t, kLightDataSize> expected{
            uint8_t(mode), 202, 81, 0, 0, 0, 0, 0, 1, 15, 12, uint8_t(mode == 10 ? 3 : 0)};
        EXPECT_EQ(light.data, expected) << mode;
        EXPECT_EQ(light.status, mode == 11 ? 1 : 0) << mode;
        EXPECT_EQ(light.name, "radiName");
        EXPECT_EQ(light.profId, 1);
    }
}

TEST_F(StoreTest, ResettingProfileOneKeepsGlobalSettingsWithTheLanguage) {
    struct Case {
        const char* languageBefore;  // nullptr: no row
        const char* languageAfter;
    };
    // A stored language survives the reset, while a missing row or an empty value comes back as
    // 1033.
    for (const Case c : {Case{"2052", "2052"}, Case{nullptr, "1033"}, Case{"", "1033"}}) {
        SCOPED_TRACE(c.languageBefore ? c.languageBefore : "(no row)");
        std::filesystem::remove(dbPath());
        auto store = open();
        ASSERT_TRUE(store->writeLightProfile(1));
        // Set to 1 so the reset can be seen restoring them to 0.
        for (const char* key : {"gamemode", "disable_win", "fnfunction", "sleeplight"}) {
            ASSERT_TRUE(store->updateConfigData(1, key, "1"));
        }
        // Removes the default language rows so that each case sets its own.
        raw().exec(R"(DELETE FROM "t_configdata" WHERE "key" = 'language')");
        if (c.languageBefore) {
            ASSERT_TRUE(store->writeConfigData(1, "language", c.languageBefore));
        }
        ASSERT_NE(store->addKeyProfile(assignment(1, 0, 4, 3, 5)), 0);
        ASSERT_NE(store->addKeyProfile(assignment(1, 1, 5, 3, 5)), 0);
        const std::array<uint8_t, kLightDataSize> tuned{7, 1, 2, 3, 0, 0, 0, 0, 0, 4, 5, 2};
        ASSERT_TRUE(store->modifyLightData(1, 7, tuned));
        ASSERT_TRUE(store->selectLightMode(1, 7));

        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(store->resetProfile(1));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

        EXPECT_EQ(raw().count("t_keyprofile"), 0);
        // 13 application-wide rows plus the 15 per-profile rows.
        EXPECT_EQ(raw().count("t_configdata"), 13 + 15);
        EXPECT_EQ(store->getConfigData(1, "language"), c.languageAfter);
        for (const char* key : {"gamemode", "disable_alttab", "disable_altf4", "disable_win",
                                "fnfunction", "sleeplight"}) {
            EXPECT_EQ(store->getConfigData(1, key), "0") << key;
        }
        EXPECT_EQ(store->getConfigData(1, "tab_view"), "1");
        EXPECT_EQ(store->getConfigData(1, "dpi_group4_rgb"), "1676960");
        // The reset marks mode 3 rather than the fill's 11, while mode 7's tuned block is kept.
        EXPECT_EQ(store->getLightModeSelectIndex(1), 3);
        lightData light;
        ASSERT_TRUE(store->queryLightInfo(1, 7, light));
        EXPECT_EQ(light.data, tuned);
    }
}

// The selected profile is a global row like the language; which lighting the user chose last
// belongs to the profile and goes with its reset.
TEST_F(StoreTest, AResetKeepsTheSelectedProfileAndForgetsTheProfilesLastLighting) {
    struct Case {
        const char* name;
        int64_t reset;
        const char* selectedBefore;  // nullptr: no row
        int64_t profileOneRowsAfter;
    };
    // Profile 1's rows afterwards: case 1 keeps the currentprofile row, case 2 has none to keep,
    // and case 3 keeps both currentprofile and profile 1's activelight.
    const Case cases[] = {
        {"profile 1, profile 2 selected", 1, "2", 13 + 15 + 1},
        {"profile 1, nothing stored", 1, nullptr, 13 + 15},
        {"profile 2", 2, "2", 13 + 15 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dbPath());
        auto store = open();
        ASSERT_TRUE(store->writeLightProfile(1));
        ASSERT_EQ(store->addProfile("Second"), 2);
        ASSERT_TRUE(store->writeLightProfile(2));
        if (c.selectedBefore) {
            ASSERT_TRUE(store->setConfigData(1, "currentprofile", c.selectedBefore));
        }
        // Both profiles get activelight so the profile not reset shows its row is untouched.
        for (int64_t profile : {1, 2}) {
            ASSERT_TRUE(store->setConfigData(profile, "activelight", "4"));
        }

        EXPECT_TRUE(store->resetProfile(c.reset));
        EXPECT_EQ(store->getConfigData(1, "currentprofile"), c.selectedBefore ? c.selectedBefore : "");
        EXPECT_EQ(store->getConfigData(c.reset, "activelight"), "");
        // 3 - c.reset picks the other profile: 1 gives 2, 2 gives 1.
        EXPECT_EQ(store->getConfigData(3 - c.reset, "activelight"), "4");
        EXPECT_EQ(raw().count(R"("t_configdata" WHERE "profId" = 1)"), c.profileOneRowsAfter);
    }
}

TEST_F(StoreTest, ResettingAnotherProfileLeavesProfileOneAlone) {
    auto store = open();
    ASSERT_TRUE(store->writeLightProfile(1));
    ASSERT_EQ(store->addProfile("Second"), 2);
    ASSERT_TRUE(store->writeLightProfile(2));
    ASSERT_NE(store->addKeyProfile(assignment(1, 0, 4, 3, 5)), 0);
    ASSERT_NE(store->addKeyProfile(assignment(2, 0, 4, 3, 5)), 0);
    ASSERT_TRUE(store->selectLightMode(2, 9));
    // Snapshot of profile 1's setting, key and lighting rows, compared before and after resetting
    // profile 2.
    const auto profileOne = [&] {
        auto rows = raw().rows(R"(SELECT * FROM "t_configdata" WHERE "profId" = 1)");
        for (const char* table : {"t_keyprofile", "t_lightdata"}) {
            const auto more =
                raw().rows(std::string("SELECT * FROM \"") + table + "\" WHERE \"profId\" = 1");
            rows.insert(rows.end(), more.begin(), more.end());
        }
        return rows;
    };
    const auto before = profileOne();

    EXPECT_TRUE(store->resetProfile(2));
    EXPECT_EQ(profileOne(), before);
    EXPECT_EQ(raw().count(R"("t_keyprofile" WHERE "profId" = 2)"), 0);
    // Profile 2 gets back only the 15 per-profile settings and no application-wide rows.
    EXPECT_EQ(raw().count(R"("t_configdata" WHERE "profId" = 2)"), 15);
    EXPECT_EQ(store->getLightModeSelectIndex(2), 3);
}

TEST_F(StoreTest, DeletingAProfileTakesItsRowsAlong) {
    auto store = open();
    ASSERT_TRUE(store->writeLightProfile(1));
    ASSERT_EQ(store->addProfile("Second"), 2);
    ASSERT_TRUE(store->writeLightProfile(2));
    ASSERT_NE(store->addKeyProfile(assignment(1, 0, 4, 3, 5)), 0);
    ASSERT_NE(store->addKeyProfile(assignment(2, 1, 4, 3, 5)), 0);
    ASSERT_TRUE(store->setConfigData(2, "activelight", "1"));
    ASSERT_TRUE(store->setConfigData(1, "currentprofile", "2"));

    ASSERT_TRUE(store->deleteProfile(2));
    // Deleting a profile that is already gone still succeeds.
    EXPECT_TRUE(store->deleteProfile(2));  // nothing left to delete
    for (const char* table : {"t_profile", "t_keyprofile", "t_lightdata", "t_configdata"}) {
        EXPECT_EQ(raw().count(std::string("\"") + table + "\" WHERE \"profId\" = 2"), 0) << table;
        EXPECT_GT(raw().count(std::string("\"") + table + "\" WHERE \"profId\" = 1"), 0) << table;
    }
    // The identifier is given out again, to a profile that starts empty.
    ASSERT_EQ(store->addProfile("Third"), 2);
    std::vector<ProfileKey> keys;
    ASSERT_TRUE(store->queryKeysProfile(2, 1, keys));
    EXPECT_TRUE(keys.empty());
    ASSERT_TRUE(store->writeLightProfile(2));
    EXPECT_EQ(raw().count(R"("t_lightdata" WHERE "profId" = 2)"), 21);

    // Profile 1's application-wide settings are never deleted with it; its last lighting is.
    ASSERT_TRUE(store->setConfigData(1, "activelight", "1"));
    ASSERT_TRUE(store->deleteProfile(1));
    // The 13 application-wide rows and currentprofile stay (13 + 1); profile 1's activelight row
    // is removed.
    EXPECT_EQ(raw().count(R"("t_configdata" WHERE "profId" = 1)"), 13 + 1);
    EXPECT_EQ(store->getConfigData(1, "language"), "1033");
    EXPECT_EQ(store->getConfigData(1, "currentprofile"), "2");
    EXPECT_EQ(store->getConfigData(1, "activelight"), "");
}

TEST_F(StoreTest, RemovingTheLargestRowGivesItsIdentifierToTheNextRow) {
    auto store = open();
    // Created first so the macro-event case has a macro; because of it, the macro case adds
    // identifier 2.
    const int64_t macro = store->addMacroProfile("M");
    struct Case {
        const char* name;
        std::function<int64_t()> add;
        std::function<void(int64_t)> remove;
    };
    const Case cases[] = {
        {"profile", [&] { return store->addProfile("P"); },
         [&](int64_t id) { EXPECT_TRUE(store->deleteProfile(id)); }},
        {"macro", [&] { return store->addMacroProfile("M"); },
         [&](int64_t id) { EXPECT_TRUE(store->deleteMacroProfile(id)); }},
        {"user light", [&] { return store->addUserLight(1, "U"); },
         [&](int64_t id) { EXPECT_TRUE(store->deleteUserLight(id)); }},
        {"key colour",
         [&] {
             // Key 30 of scheme 1 gets a colour; writing black to the same key below removes that
             // row.
             return store->addUserLightLEDData({0, 1, 30, 0xFF});
         },
         [&](int64_t) {
             EXPECT_EQ(store->addUserLightLEDData({0, 1, 30, 0}), DeviceSQLite::kNothingStored);
         }},
        {"macro event",
         [&] {
             // deleteMacroRecord removes every event of the macro, so the next add reuses the
             // freed identifier.
             return store->addMacroRecord({0, macro, 1, 0, 10, "10"});
         },
         [&](int64_t) { EXPECT_TRUE(store->deleteMacroRecord(macro)); }},
        {"key assignment", [&] { return store->addKeyProfile(assignment(1, 0, 30, 3, 5)); },
         [&](int64_t) {
             // Writing value 0 to the same key removes the assignment and stores nothing.
             EXPECT_EQ(store->addKeyProfile(assignment(1, 0, 30, 3, 0)), DeviceSQLite::kNothingStored);
         }},
    };
    for (const Case& c : cases) {
        // Each case adds a row, removes it and adds again; the second add must return the same
        // identifier.
        const int64_t first = c.add();
        ASSERT_GT(first, 0) << c.name;
        c.remove(first);
        EXPECT_EQ(c.add(), first) << c.name;
    }
}

}  // namespace
}  // namespace storetest
