// The factory restore of a whole store (one all-or-nothing step), the store's verdict on a file it
// refuses, and moving such a file aside.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>

#include "SQLite/StoreLocation.h"
#include "SqlDenial.h"
#include "StoreFixture.h"

namespace storetest {
namespace {

// The ten tables that snapshot() reads, in a fixed order, so two snapshots of the same contents
// compare equal line for line.
const char* const kAllTables[] = {
    "t_profile",           "t_configdata", "t_lightdata",  "t_keyrgb",     "t_userlight_data",
    "t_userlight_leddata", "t_triggerkey", "t_keyprofile", "t_macro_data", "t_macrorecord"};

class RestoreTest : public StoreTest {
protected:
    // A store with rows in every table, some of them changed from their factory values.
    void SetUp() override {
        // The base fixture's SetUp runs first; SqlDenial::install() is then called before open(),
        // so the store's connection is the one that a later SqlDenial::Scope acts on.
        StoreTest::SetUp();
        SqlDenial::install();
        store_ = open();
        ASSERT_TRUE(store_->writeLightProfile(1));
        // Profile 1 already exists in a new store, so the added profile gets number 2.
        ASSERT_EQ(store_->addProfile("Second"), 2);
        ASSERT_TRUE(store_->writeLightProfile(2));
        ASSERT_TRUE(store_->updateConfigData(1, "language", "2052"));
        ASSERT_TRUE(store_->updateConfigData(1, "gamemode", "1"));
        ASSERT_EQ(store_->addMacroProfile("M"), 1);
        ASSERT_TRUE(store_->saveMacroRecords({1, 0, 0, 0, ""}, {{0, 0, 2, 0, 5, "B"}}));
        ASSERT_NE(store_->addKeyProfile({0, 0, 2, 4, 4, 1, 1, 1, "M"}), 0);
        ASSERT_EQ(store_->addUserLight(1, "User light 1"), 1);
        ASSERT_NE(store_->addUserLightLEDData({0, 1, 4, 0xFF0000}), 0);
        // Raw inserts give t_keyrgb and t_triggerkey one row each; the t_triggerkey row is the one
        // the restore must keep.
        raw().exec(R"(INSERT INTO "t_keyrgb" VALUES (1, 1, 1, 4, 255))");
        raw().exec(R"(INSERT INTO "t_triggerkey" VALUES (1, 1, 0, 4, 'A'))");
    }

    // Each row of every table, prefixed with its table name; any row added, removed or changed
    // makes two snapshots differ.
    std::vector<std::string> snapshot() {
        std::vector<std::string> all;
        for (const char* table : kAllTables) {
            for (const std::string& row : raw().rows(std::string("SELECT * FROM \"") + table + "\"")) {
                all.push_back(std::string(table) + ": " + row);
            }
        }
        return all;
    }

    std::unique_ptr<DeviceSQLite> store_;
};

TEST_F(RestoreTest, FactoryRestoreLeavesTheFactoryContentsAndTheTriggerKeys) {
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(store_->restoreFactory());
    // The captured text must match exactly, including the two spaces after the method name.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "restoreFactory  success\n");

    // Profile 2 ("Second") is gone and profile 1 is back under its factory name.
    EXPECT_EQ(raw().rows(R"(SELECT * FROM "t_profile")"),
              std::vector<std::string>{"1|Configuration File 1"});
    // The settings are back to the factory's 13 rows, so "2052" becomes "1033" and "1" becomes
    // "0".
    EXPECT_EQ(raw().count("t_configdata"), 13);
    EXPECT_EQ(store_->getConfigData(1, "language"), "1033");
    EXPECT_EQ(store_->getConfigData(1, "gamemode"), "0");
    for (const char* table : {"t_lightdata", "t_keyrgb", "t_userlight_data", "t_userlight_leddata",
                              "t_keyprofile", "t_macro_data", "t_macrorecord"}) {
        EXPECT_EQ(raw().count(table), 0) << table;
    }
    // The restore leaves t_triggerkey alone; its single row from SetUp is still there.
    EXPECT_EQ(raw().count("t_triggerkey"), 1);

    // The same connection goes on: the lighting fill and a reopening see a sound store.
    EXPECT_TRUE(store_->writeLightProfile(1));
    // After the restore has emptied t_lightdata, the fill writes 21 rows again.
    EXPECT_EQ(raw().count("t_lightdata"), 21);
    std::string output;
    EXPECT_TRUE(open(&output)->isOpen());
    // A second connection finds the tables in place and reports only a normal creation and
    // connection.
    EXPECT_EQ(output, "createTable success\ninit: connect success\n");
}

// One refusal case: a name for the test, an SQLite authorizer action code, and the table it is
// refused on.
struct RestoreFault {
    const char* name;
    int action;  // refused authorizer action
    const char* table;
};

// Lets gtest print a case by its name.
void PrintTo(const RestoreFault& c, std::ostream* os) { *os << c.name; }

class RestoreFaultTest : public RestoreTest, public ::testing::WithParamInterface<RestoreFault> {};

TEST_P(RestoreFaultTest, FailedStepKeepsEveryRow) {
    const auto before = snapshot();
    {
        // For the life of this block, the given action on the given table is refused, so the
        // restore fails partway through. Once the block ends, later calls run normally.
        SqlDenial::Scope denial(GetParam().action, GetParam().table);
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(store_->restoreFactory());
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "restoreFactory  fail not authorized\n");
    }
    // An unchanged snapshot shows the restore is all-or-nothing: even a refusal at the last drop,
    // after earlier tables were already dropped, leaves every row as it was.
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(store_->getConfigData(1, "language"), "2052");

    // The store keeps working, and a later restore succeeds.
    EXPECT_EQ(store_->addProfile("After"), 3);
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(store_->restoreFactory());
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(raw().count("t_profile"), 1);
}

// The cases cover a drop, a create, the first profile insert and the settings inserts.
const RestoreFault kRestoreFaults[] = {
    {"DropOfTheLastTable", SQLITE_DROP_TABLE, "t_macrorecord"},
    {"CreationOfATable", SQLITE_CREATE_TABLE, "t_lightdata"},
    {"FirstProfileRow", SQLITE_INSERT, "t_profile"},
    {"GlobalSettingsRows", SQLITE_INSERT, "t_configdata"},
};

// The name generator makes each case's name part of the test's name.
INSTANTIATE_TEST_SUITE_P(Store, RestoreFaultTest, ::testing::ValuesIn(kRestoreFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, TheFactoryLanguageIsTheOneGivenForANewStoreAndItsRestores) {
    struct Case {
        const char* name;
        // With nullopt, the constructor that takes no language is used.
        std::optional<std::string> given;  // nullopt: none given
        std::string stored;
    };
    const Case cases[] = {
        {"none given", std::nullopt, "1033"},
        {"Simplified Chinese", "2052", "2052"},
        {"Traditional Chinese", "1028", "1028"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the folder gives each case a new store, so the given language becomes that
        // store's factory language.
        std::filesystem::remove_all(dbDir());
        ::testing::internal::CaptureStdout();
        auto store = c.given ? std::make_unique<DeviceSQLite>(kFileName, *c.given)
                             : std::make_unique<DeviceSQLite>(kFileName);
        EXPECT_EQ(store->getConfigData(1, "language"), c.stored);
        ASSERT_TRUE(store->updateConfigData(1, "language", "1041"));
        // A reset of profile 1 keeps the language it had; without one it gets the factory's.
        EXPECT_TRUE(store->resetProfile(1));
        EXPECT_EQ(store->getConfigData(1, "language"), "1041");
        raw().exec(R"(DELETE FROM "t_configdata" WHERE "key" = 'language')");
        EXPECT_TRUE(store->resetProfile(1));
        EXPECT_EQ(store->getConfigData(1, "language"), c.stored);
        ASSERT_TRUE(store->updateConfigData(1, "language", "1041"));
        // The restore also uses the language given when the store was created.
        EXPECT_TRUE(store->restoreFactory());
        EXPECT_EQ(store->getConfigData(1, "language"), c.stored);
        // An existing store keeps its language whatever is given.
        store.reset();
        // The file already exists, so the "1028" given here and the "2052" given next are both
        // ignored.
        ASSERT_TRUE(DeviceSQLite(kFileName, "1028").updateConfigData(1, "language", "1041"));
        EXPECT_EQ(DeviceSQLite(kFileName, "2052").getConfigData(1, "language"), "1041");
        ::testing::internal::GetCapturedStdout();
    }
}

TEST_F(StoreTest, PeekingAtASettingNeitherCreatesNorChangesTheFile) {
    EXPECT_EQ(DeviceSQLite::peekConfigData(kFileName, 1, "language"), std::nullopt);
    // Peeking at a store that does not exist creates not even its folder.
    EXPECT_FALSE(std::filesystem::exists(dbDir()));

    // Creates the store file, then closes the connection.
    open().reset();
    ASSERT_TRUE(open()->updateConfigData(1, "language", "1028"));
    // The file's bytes are compared before and after the peeks, to show the peeks write nothing.
    const std::string before = readFile(dbPath());
    EXPECT_EQ(DeviceSQLite::peekConfigData(kFileName, 1, "language"), "1028");
    EXPECT_EQ(DeviceSQLite::peekConfigData(kFileName, 1, "no such key"), std::nullopt);
    // A file name that leads outside the store's folder gives nullopt.
    EXPECT_EQ(DeviceSQLite::peekConfigData("../elsewhere", 1, "language"), std::nullopt);
    EXPECT_EQ(readFile(dbPath()), before);

    // A file that is not a store reads as no store, and stays as it is.
    writeFile(dbPath(), "not a database");
    EXPECT_EQ(DeviceSQLite::peekConfigData(kFileName, 1, "language"), std::nullopt);
    EXPECT_EQ(readFile(dbPath()), "not a database");
}

TEST_F(StoreTest, FactoryRestoreWithoutConnectionFails) {
    // A file placed where the folder should be makes the store's folder impossible to create, so
    // the open fails.
    writeFile(dbDir(), "not a folder");
    auto store = open();
    ASSERT_FALSE(store->isOpen());
    EXPECT_FALSE(store->restoreFactory());
    // Failing for lack of a folder does not mark the file as refused.
    EXPECT_FALSE(store->unusableFile());
}

TEST_F(StoreTest, AFileLockedByAnotherConnectionIsNotCalledUnusable) {
    open().reset();
    RawDb holder(dbPath());
    // The exclusive transaction locks the file, so the store's open fails; the store must still
    // not call the file unusable. The ROLLBACK releases the lock.
    holder.exec("BEGIN EXCLUSIVE");
    std::string output;
    auto store = open(&output);
    EXPECT_FALSE(store->isOpen()) << output;
    EXPECT_FALSE(store->unusableFile());
    holder.exec("ROLLBACK");
}

// ---- Moving a file aside ----

class MoveAsideTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // Names carry the local time: pin the zone so that the names are known.
        const char* zone = std::getenv("TZ");
        // Records whether TZ was set, so that TearDown can restore or unset it.
        savedZone_ = zone != nullptr ? std::optional<std::string>(zone) : std::nullopt;
        // UTC0 makes local time equal UTC, so the stamp in the names is known; tzset makes the C
        // library reread TZ.
        setenv("TZ", "UTC0", 1);
        tzset();
        std::filesystem::create_directories(dbDir());
    }
    void TearDown() override {
        // Puts TZ back as it was, or removes it if it was unset, then rereads it.
        savedZone_ ? setenv("TZ", savedZone_->c_str(), 1) : unsetenv("TZ");
        tzset();
        StoreTest::TearDown();
    }

    // 2024-05-12 14:30:05 UTC.
    static std::chrono::system_clock::time_point when() {
        return std::chrono::system_clock::from_time_t(1715524205);
    }
    std::filesystem::path inDir(const std::string& name) const { return dbDir() / name; }
    // Lists each entry as "name=content", sorted so that directory order does not matter.
    std::vector<std::string> dirListing() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dbDir())) {
            names.push_back(entry.path().filename().string() + "=" + readFile(entry.path()));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::optional<std::string> savedZone_;
};

TEST_F(MoveAsideTest, RenamesTheFileAndItsSideFilesWithATimestamp) {
    struct Case {
        const char* name;
        std::vector<std::string> present;  // "name=content" before
        std::vector<std::string> after;
        const char* movedTo;  // file name of the result, "" when nothing moved
    };
    // The timestamp goes between the base name and the .sqlite3 extension.
    const std::string stamped = "device_keyboard_81k_v2.20240512-143005.sqlite3";
    // In the third case, the stamped name's journal already exists, so the file moves to the name
    // with "-2" and the earlier journal stays. With no file, the result is "".
    const Case cases[] = {
        {"the file alone",
         {"device_keyboard_81k_v2.sqlite3=old"},
         {stamped + "=old"},
         "device_keyboard_81k_v2.20240512-143005.sqlite3"},
        {"with its journal and write-ahead files, an unrelated file stays",
         {"device_keyboard_81k_v2.sqlite3=old", "device_keyboard_81k_v2.sqlite3-journal=j",
          "device_keyboard_81k_v2.sqlite3-wal=w", "notes.txt=n"},
         {stamped + "=old", stamped + "-journal=j", stamped + "-wal=w", "notes.txt=n"},
         "device_keyboard_81k_v2.20240512-143005.sqlite3"},
        {"the stamped name is taken by an earlier move's journal",
         {"device_keyboard_81k_v2.sqlite3=new", stamped + "-journal=earlier"},
         {"device_keyboard_81k_v2.20240512-143005-2.sqlite3=new", stamped + "-journal=earlier"},
         "device_keyboard_81k_v2.20240512-143005-2.sqlite3"},
        {"no file", {"notes.txt=n"}, {"notes.txt=n"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dbDir());
        std::filesystem::create_directories(dbDir());
        for (const std::string& file : c.present) {
            // Splits "name=content" at the first '='.
            const auto eq = file.find('=');
            writeFile(inDir(file.substr(0, eq)), file.substr(eq + 1));
        }
        // Returns the path the file moved to, or "" when nothing moved.
        const std::string result = moveStoreAside(dbPath().string(), when());
        // An empty movedTo means an empty result is expected.
        EXPECT_EQ(result, *c.movedTo ? inDir(c.movedTo).string() : std::string());
        std::vector<std::string> expected = c.after;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(dirListing(), expected);
    }
}

TEST_F(MoveAsideTest, ADirectoryAtThePathIsNotMoved) {
    // A directory at the store's path is left in place and gives ""; an empty path also gives "".
    std::filesystem::create_directories(dbPath());
    EXPECT_EQ(moveStoreAside(dbPath().string(), when()), "");
    EXPECT_TRUE(std::filesystem::is_directory(dbPath()));
    EXPECT_EQ(moveStoreAside("", when()), "");
}

TEST_F(MoveAsideTest, ASideFileThatCannotFollowMovesEverythingBack) {
    writeFile(dbPath(), "old");
    writeFile(dbPath().string() + "-journal", "j");
    const std::filesystem::path wal = dbPath().string() + "-wal";
    writeFile(wal, "w");
    // Making a file immutable may need privileges; without them the test is skipped.
    if (!setImmutable(wal, true)) {
        GTEST_SKIP() << "cannot make a file immutable here";
    }
    const auto before = dirListing();
    // The write-ahead file cannot be renamed, so the result is "" and the main file and journal
    // return to their old names.
    EXPECT_EQ(moveStoreAside(dbPath().string(), when()), "");
    EXPECT_EQ(dirListing(), before);
    // Clears the flag so the folder can be removed afterwards.
    setImmutable(wal, false);
}

}  // namespace
}  // namespace storetest
