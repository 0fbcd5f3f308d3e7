// Opening the store: file location, a new database's contents, existing files, files that are
// not ours or cannot be used, full disk, the results without a connection, and the full reset.

#include <fcntl.h>
#include <linux/fs.h>
#include <ostream>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <functional>
#include <future>
#include <iostream>
#include <thread>

#include "SQLite/StoreLocation.h"
#include "StoreFixture.h"

namespace storetest {
namespace {

// The sqlite3 command-line tool's view of a file.
std::string cliOutput(const std::filesystem::path& file, const std::string& command) {
    // Builds a shell command that wraps the path and the command in single quotes and merges
    // stderr into stdout. Error text from the tool therefore becomes part of the compared output
    // instead of being lost.
    const std::string line = "sqlite3 -batch '" + file.string() + "' '" + command + "' 2>&1";
    // The unique_ptr with pclose as its deleter closes the pipe on every return path. If popen
    // fails, the pointer is null, the loop below never reads, and the result is an empty string.
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(line.c_str(), "r"), &pclose);
    std::string out;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    // Reads in 4096-byte chunks until fread returns 0 at end of output or on error. Only the n
    // bytes actually read are appended, so a short final chunk is kept exactly.
    while (pipe && (n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) {
        out.append(buffer.data(), n);
    }
    return out;
}

// std::system returns 0 only when the shell ran the tool and it exited successfully. A missing
// tool gives a non-zero status, which lets callers skip instead of fail.
bool haveCli() { return std::system("sqlite3 -version > /dev/null 2>&1") == 0; }

// The exact text .dump prints for a freshly created store: one profile row, thirteen settings rows
// for profile 1, and the other tables created empty. Any change to the schema, the table order or
// the default settings must be mirrored here byte for byte.
constexpr const char* kFactoryDump = R"(PRAGMA foreign_keys=OFF;
BEGIN TRANSACTION;
CREATE TABLE IF NOT EXISTS "t_profile" ("profId" INTEGER PRIMARY KEY NOT NULL, "name" TEXT);
INSERT INTO t_profile VALUES(1,'Configuration File 1');
CREATE TABLE IF NOT EXISTS "t_configdata" ("keyId" INTEGER PRIMARY KEY NOT NULL, "key" TEXT NOT NULL, "profId" INTEGER NOT NULL, "value" TEXT NOT NULL);
INSERT INTO t_configdata VALUES(1,'keyboardLayout',1,'0');
INSERT INTO t_configdata VALUES(2,'language',1,'1033');
INSERT INTO t_configdata VALUES(3,'gamemode',1,'0');
INSERT INTO t_configdata VALUES(4,'disable_alttab',1,'0');
INSERT INTO t_configdata VALUES(5,'disable_altf4',1,'0');
INSERT INTO t_configdata VALUES(6,'disable_win',1,'0');
INSERT INTO t_configdata VALUES(7,'keyboard_layout',1,'0');
INSERT INTO t_configdata VALUES(8,'customlight_run',1,'0');
INSERT INTO t_configdata VALUES(9,'cur_customlightmode',1,'0');
INSERT INTO t_configdata VALUES(10,'fnlayer',1,'0');
INSERT INTO t_configdata VALUES(11,'sleeplight',1,'0');
INSERT INTO t_configdata VALUES(12,'fnfunction',1,'0');
INSERT INTO t_configdata VALUES(13,'tab_view',1,'1');
CREATE TABLE IF NOT EXISTS "t_lightdata" ("lightId" INTEGER PRIMARY KEY NOT NULL, "profId" INTEGER NOT NULL, "name" TEXT, "mode" INTEGER NOT NULL, "byte1" INTEGER NOT NULL, "byte2" INTEGER NOT NULL, "byte3" INTEGER NOT NULL, "byte4" INTEGER NOT NULL, "byte5" INTEGER NOT NULL, "byte6" INTEGER NOT NULL, "byte7" INTEGER NOT NULL, "byte8" INTEGER NOT NULL, "byte9" INTEGER NOT NULL, "byte10" INTEGER NOT NULL, "byte11" INTEGER NOT NULL, "status" INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS "t_keyrgb" ("rgbId" INTEGER PRIMARY KEY NOT NULL, "lightId" INTEGER NOT NULL, "profId" INTEGER NOT NULL, "keyvalue" INTEGER NOT NULL, "rgbvalue" INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS "t_userlight_data" ("light_id" INTEGER PRIMARY KEY NOT NULL, "profile" INTEGER NOT NULL, "name" TEXT, "speed" INTEGER NOT NULL, "brightness" INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS "t_userlight_leddata" ("ledId" INTEGER PRIMARY KEY NOT NULL, "light_id" INTEGER NOT NULL, "keyvalue" INTEGER NOT NULL, "rgbvalue" INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS "t_triggerkey" ("triggerId" INTEGER PRIMARY KEY NOT NULL, "profId" INTEGER NOT NULL, "layer" INTEGER NOT NULL, "keyvalue" INTEGER NOT NULL, "keydesc" TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS "t_keyprofile" ("keyId" INTEGER PRIMARY KEY NOT NULL, "profId" INTEGER NOT NULL, "fnlayerId" INTEGER NOT NULL, "keyvalue" INTEGER NOT NULL, "macroType" INTEGER NOT NULL, "macroValue" INTEGER NOT NULL, "macro2Value" INTEGER NOT NULL, "macro3Value" INTEGER NOT NULL, "macroDesc" TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS "t_macro_data" ("macro_id" INTEGER PRIMARY KEY NOT NULL, "play_times" INTEGER NOT NULL, "delay_type" INTEGER NOT NULL, "delay_time" INTEGER NOT NULL, "macro_name" TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS "t_macrorecord" ("record_id" INTEGER PRIMARY KEY NOT NULL, "macro_id" INTEGER NOT NULL, "record_type" INTEGER NOT NULL, "record_index" INTEGER NOT NULL, "record_desc" TEXT NOT NULL, "record_value" INTEGER NOT NULL);
COMMIT;
)";

// The two lines a successful open prints, table creation first and connection second. Tests
// compare captured output against this exactly.
constexpr const char* kConnected = "createTable success\ninit: connect success\n";

// Table-driven check of storeDirectory against combinations of XDG_DATA_HOME and HOME. An absolute
// XDG value is used with or without a trailing slash. An unset, empty or relative XDG value falls
// back to HOME/.local/share. With HOME unset or relative, the result is the empty string.
TEST(StoreLocation, FollowsTheUserDataDirectory) {
    struct Case {
        const char* xdg;  // nullptr: unset
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/x/data", "/h", "/x/data/com.tessaro.korvelin/db/"},
        {"/x/data/", "/h", "/x/data/com.tessaro.korvelin/db/"},
        {nullptr, "/h", "/h/.local/share/com.tessaro.korvelin/db/"},
        {"", "/h", "/h/.local/share/com.tessaro.korvelin/db/"},
        {"relative/data", "/h", "/h/.local/share/com.tessaro.korvelin/db/"},
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
    };
    // getenv may return null, so the current values are copied into strings before the loop
    // overwrites the variables.
    const std::string savedXdg = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
    const std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
    for (const Case& c : cases) {
        // A nullptr in a case means the variable is absent, so unsetenv is chosen; the "" case
        // instead sets the variable to an empty value, which must behave like unset.
        c.xdg ? setenv("XDG_DATA_HOME", c.xdg, 1) : unsetenv("XDG_DATA_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        // Both variables are streamed into the failure message, so a failing case names the exact
        // environment it ran under.
        EXPECT_EQ(storeDirectory(), c.expected) << "XDG_DATA_HOME=" << (c.xdg ? c.xdg : "(unset)")
                                                << " HOME=" << (c.home ? c.home : "(unset)");
    }
    // Puts the saved values back so later tests run with the environment they started with.
    setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(StoreTest, NewDatabaseHoldsExactlyTheFactoryContents) {
    std::string output;
    // output receives what the store printed while opening; a new file must produce both success
    // lines.
    auto store = open(&output);
    EXPECT_EQ(output, kConnected);
    ASSERT_TRUE(store->isOpen());
    // The store must use the fixture's computed path, not some other location.
    EXPECT_EQ(store->filePath(), dbPath().string());
    ASSERT_TRUE(std::filesystem::is_regular_file(dbPath()));
    // The skip comes after the file checks, so those still run on machines without the sqlite3
    // tool.
    if (!haveCli()) {
        GTEST_SKIP() << "sqlite3 command-line tool not installed";
    }
    // Comparing the whole dump makes any extra row, table or column difference fail.
    EXPECT_EQ(cliOutput(dbPath(), ".dump"), kFactoryDump);
}

TEST_F(StoreTest, ReopeningKeepsRowsAndAddsNoSecondFactorySet) {
    {
        // The inner scope destroys the first store before the second open, so the reopen sees only
        // what the first connection left on disk.
        auto store = open();
        // addProfile returns the new profile's id; with the factory profile at id 1, the next one
        // is 2.
        ASSERT_EQ(store->addProfile("Second"), 2);
        ASSERT_TRUE(store->updateConfigData(1, "language", "2052"));
    }
    std::string output;
    auto store = open(&output);
    EXPECT_EQ(output, kConnected);
    // raw() reads the file directly, bypassing the store. Two profiles and 13 settings mean the
    // reopen added no second factory set.
    EXPECT_EQ(raw().count("t_profile"), 2);
    EXPECT_EQ(raw().count("t_configdata"), 13);
    EXPECT_EQ(store->getConfigData(1, "language"), "2052");
}

TEST_F(StoreTest, EmptyProfileTableGetsOnlyTheProfileRow) {
    open();
    // The delete goes through the raw connection, so none of the store's own logic runs and the
    // next open finds an empty profile table.
    raw().exec(R"(DELETE FROM "t_profile")");
    open();
    // Only the default profile row comes back. The 13 settings rows already present are not
    // inserted a second time.
    EXPECT_EQ(raw().rows(R"(SELECT * FROM "t_profile")"),
              std::vector<std::string>{"1|Configuration File 1"});
    EXPECT_EQ(raw().count("t_configdata"), 13);
}

TEST_F(StoreTest, FullResetRecreatesFactoryContentsAndKeepsTriggerKeys) {
    auto store = open();
    ASSERT_TRUE(store->writeLightProfile(1));
    ASSERT_EQ(store->addProfile("Second"), 2);
    ASSERT_NE(store->addMacroProfile("M"), 0);
    ASSERT_NE(store->addUserLight(1, "User light 1"), 0);
    // The trigger key row is inserted directly; the reset must keep it.
    raw().exec(R"(INSERT INTO "t_triggerkey" VALUES (1, 1, 0, 4, 'A'))");

    ::testing::internal::CaptureStdout();
    // dropTable reports on stdout; the exact text, including the double space, is part of what is
    // checked.
    EXPECT_TRUE(store->dropTable());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "dropTable  success\n");
    std::string output;
    // Opening after the drop recreates the tables and factory rows, printing the same lines as a
    // first start.
    auto fresh = open(&output);
    EXPECT_EQ(output, kConnected);
    // Expected row counts after the reset. Lighting, macro and user-light rows are gone, profile
    // and settings are back to the factory defaults, and t_triggerkey still holds its row.
    for (const auto& [table, rows] :
         std::vector<std::pair<std::string, int64_t>>{{"t_profile", 1},
                                                      {"t_configdata", 13},
                                                      {"t_lightdata", 0},
                                                      {"t_macro_data", 0},
                                                      {"t_userlight_data", 0},
                                                      {"t_triggerkey", 1}}) {
        // The table name is streamed so a failure shows which table had the wrong count.
        EXPECT_EQ(raw().count(table), rows) << table;
    }

    // Dropping tables that are already gone stops at the first one.
    ASSERT_TRUE(fresh->dropTable());
    ::testing::internal::CaptureStdout();
    // The second call fails, and its message names t_configdata, the first table it tried that was
    // already missing.
    EXPECT_FALSE(fresh->dropTable());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "dropTable table failed no such table: t_configdata\n");
}

// ---- Files and places the store must not use ----

void createStoreFile(const std::filesystem::path&) {
    // Creates a real store file under kFileName with lighting rows for profile 1, so later steps
    // damage or protect a genuine database. The store's messages are captured and discarded.
    testing::internal::CaptureStdout();
    // The store is closed at the end of this scope, so the file is complete before the caller
    // reads or changes it.
    DeviceSQLite store(kFileName);
    EXPECT_TRUE(store.writeLightProfile(1));
    testing::internal::GetCapturedStdout();
}

// One way to spoil the store's location, with the message and verdict the open must give.
struct BadFileCase {
    const char* name;
    // prepare gets the database path and builds whatever should stop the open: a file, a directory
    // or changed permissions.
    void (*prepare)(const std::filesystem::path& dbPath);
    // reason is the text the store prints after "init: connect fail ".
    const char* reason;
    bool unusableFile;  // the store's verdict: the file itself cannot serve as the store
};

// Test listings show the case by its description instead of its bytes.
void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

// unusableFile is true when a file exists but its contents cannot be the store (not SQLite,
// foreign tables, damaged). It is false when the path or the permissions are the obstacle.
const BadFileCase kBadFiles[] = {
    {"PlainFileWhereTheDirectoryBelongs",
     [](const std::filesystem::path& db) { writeFile(db.parent_path(), "not a folder"); }, "File exists",
     false},
    {"DirectoryWhereTheFileBelongs",
     [](const std::filesystem::path& db) { std::filesystem::create_directories(db); },
     "the database path is not a regular file", false},
    {"TextFile",
     [](const std::filesystem::path& db) {
         // The text has no SQLite header, so SQLite itself rejects the file as not a database.
         writeFile(db, std::string(3000, 'x') + "\nsome notes that are not a database\n");
     },
     "file is not a database", true},
    {"DatabaseOfAnotherApplication",
     [](const std::filesystem::path& db) {
         std::filesystem::create_directories(db.parent_path());
         // A valid SQLite file holding only foreign tables, which the store must recognise as not
         // its own.
         RawDb(db).exec("CREATE TABLE contacts (name TEXT); INSERT INTO contacts VALUES ('Ann')");
     },
     "the file holds data of another application", true},
    {"TableOfOurNameWithOtherColumns",
     [](const std::filesystem::path& db) {
         std::filesystem::create_directories(db.parent_path());
         // Same table name as the store's but different columns, so the check must compare
         // columns, not just table names.
         RawDb(db).exec("CREATE TABLE t_profile (a, b, c); INSERT INTO t_profile VALUES (1, 2, 3)");
     },
     "the file holds data of another application", true},
    {"DamagedStoreFile",
     [](const std::filesystem::path& db) {
         createStoreFile(db);
         std::string bytes = readFile(db);
         // SQLite's default page size is 4096, so this overwrites the start of the second page.
         // The header on page one stays intact: the file opens, but reading it reports a malformed
         // image.
         constexpr size_t kSecondPage = 4096;
         bytes.replace(kSecondPage, 200, std::string(200, 'Z'));
         writeFile(db, bytes);
     },
     "database disk image is malformed", true},
    {"ReadOnlyStoreFile",
     [](const std::filesystem::path& db) {
         createStoreFile(db);
         // Leaves only read bits, removing write permission for the owner.
         std::filesystem::permissions(db, std::filesystem::perms::owner_read |
                                              std::filesystem::perms::group_read |
                                              std::filesystem::perms::others_read);
         // If write access is still granted, the permission bits are being bypassed, so the
         // immutable attribute is set instead.
         if (::access(db.c_str(), W_OK) == 0) {
             setImmutable(db, true);  // permissions do not stop the super-user
         }
     },
     "attempt to write a readonly database", false},
};

class BadFileTest : public StoreTest, public ::testing::WithParamInterface<BadFileCase> {
protected:
    // The immutable flag is cleared before the base teardown runs, since an immutable file cannot
    // be changed or removed even by the super-user.
    void TearDown() override {
        setImmutable(dbPath(), false);
        StoreTest::TearDown();
    }
};

TEST_P(BadFileTest, IsLeftUntouchedAndLeavesNoConnection) {
    GetParam().prepare(dbPath());
    // If neither permissions nor the immutable flag made the file read-only, this case cannot be
    // shown here, so it is skipped rather than failed.
    if (std::string(GetParam().name) == "ReadOnlyStoreFile" && ::access(dbPath().c_str(), W_OK) == 0) {
        GTEST_SKIP() << "cannot make a file read-only here";
    }
    // The file's bytes are saved so the test can prove the failed open changed nothing. Cases with
    // a directory, or with no file, have nothing to compare.
    const bool hadFile = std::filesystem::is_regular_file(dbPath());
    const std::string before = hadFile ? readFile(dbPath()) : "";

    std::string output;
    auto store = open(&output);
    EXPECT_EQ(output, std::string("init: connect fail ") + GetParam().reason + "\n");
    EXPECT_FALSE(store->isOpen());
    // The verdict separates a file that cannot serve as the store from a path or permission
    // problem.
    EXPECT_EQ(store->unusableFile(), GetParam().unusableFile);
    // Every operation returns its failure value: id 0, false, or an empty string.
    EXPECT_EQ(store->addProfile("P"), 0);
    EXPECT_FALSE(store->writeLightProfile(1));
    EXPECT_EQ(store->getConfigData(1, "language"), "");
    // The store is destroyed before the file is read back, so any write made while closing would
    // already show.
    store.reset();
    if (hadFile) {
        EXPECT_EQ(readFile(dbPath()), before);
    }
}

// Each instance is named after its case, which must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Store, BadFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, InvalidFileNamesAreRefused) {
    // Empty names, dot names and names with a slash are all refused, which keeps the file inside
    // the store directory.
    for (const char* name : {"", ".", "..", "../escape.sqlite3", "sub/dir.sqlite3"}) {
        ::testing::internal::CaptureStdout();
        DeviceSQLite store(name);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  "init: connect fail invalid database file name\n")
            << name;
        EXPECT_FALSE(store.isOpen()) << name;
    }
    // Confirms the "../escape.sqlite3" name created nothing at the place it would have pointed to.
    EXPECT_FALSE(std::filesystem::exists(root_ / "data" / kAppFolder / "escape.sqlite3"));
}

// Every operation without a connection: its failure result, and no file appears.
TEST_F(StoreTest, WithoutConnectionEveryOperationReturnsItsFailureResult) {
    // A plain file where the database directory belongs makes the open fail, leaving a store
    // without a connection.
    writeFile(dbDir(), "not a folder");
    auto store = open();
    ASSERT_FALSE(store->isOpen());

    // Inputs and outputs are pre-filled with recognisable values so the test can check that
    // failing calls leave them untouched.
    ProfileKey key{0, 0, 1, 4, 3, 5, 0, 0, "B"};
    lightData light;
    // 0xEE marks every byte; any write by the failing query would show up as a difference.
    light.data.fill(0xEE);
    const lightData untouched = light;
    MacroInfo macro{9, 9, 9, 9, "kept"};
    std::vector<ProfileData> profiles(1);
    std::vector<ProfileKey> keys;
    std::vector<UserLightData> schemes(2);
    std::vector<UserLightLEDData> colours;
    std::vector<MacroInfo> macros(1);
    std::vector<RecordInfo> records;
    const std::array<uint8_t, kLightDataSize> bytes{};

    struct Case {
        const char* name;
        // Every call is converted to int64_t so bool, count and id results fit in one table.
        std::function<int64_t()> call;
        int64_t expected;
    };
    // Most expected values are 0. getUserLightData and queryAllMacroData expect 2 and 1, the sizes
    // schemes and macros already had, so these return the size of the vector they were given, left
    // as it was.
    const Case cases[] = {
        {"dropTable", [&] { return int64_t{store->dropTable()}; }, 0},
        {"writeLightProfile", [&] { return int64_t{store->writeLightProfile(1)}; }, 0},
        {"addProfile", [&] { return store->addProfile("P"); }, 0},
        {"deleteProfile", [&] { return int64_t{store->deleteProfile(1)}; }, 0},
        {"updateProfileName", [&] { return int64_t{store->updateProfileName(1, "N")}; }, 0},
        {"queryProfileList", [&] { return int64_t{store->queryProfileList(profiles)}; }, 0},
        {"addKeyProfile", [&] { return store->addKeyProfile(key); }, 0},
        {"queryKeyProfile", [&] { return int64_t{store->queryKeyProfile(1, 0, 4, key)}; }, 0},
        {"queryKeysProfile", [&] { return int64_t{store->queryKeysProfile(1, 0, keys)}; }, 0},
        {"writeConfigData", [&] { return int64_t{store->writeConfigData(1, "k", "v")}; }, 0},
        {"updateConfigData", [&] { return int64_t{store->updateConfigData(1, "k", "v")}; }, 0},
        {"getConfigData", [&] { return int64_t(store->getConfigData(1, "language").size()); }, 0},
        {"queryLightInfo", [&] { return int64_t{store->queryLightInfo(1, 11, light)}; }, 0},
        {"modifyLightData", [&] { return int64_t{store->modifyLightData(1, 11, bytes)}; }, 0},
        {"selectLightMode", [&] { return int64_t{store->selectLightMode(1, 3)}; }, 0},
        {"getLightModeSelectIndex", [&] { return store->getLightModeSelectIndex(1); }, 0},
        {"addUserLight", [&] { return store->addUserLight(1, "U"); }, 0},
        {"deleteUserLight", [&] { return int64_t{store->deleteUserLight(1)}; }, 0},
        {"getUserLightData", [&] { return store->getUserLightData(1, schemes); }, 2},
        {"getUserLightLEDData", [&] { return store->getUserLightLEDData(1, colours); }, 0},
        {"addUserLightLEDData",
         [&] {
             return store->addUserLightLEDData({0, 1, 4, 0xFF0000});
         },
         0},
        {"queryAllMacroData", [&] { return store->queryAllMacroData(macros); }, 1},
        {"queryMacroInfo", [&] { return int64_t{store->queryMacroInfo(1, macro)}; }, 0},
        {"addMacroProfile", [&] { return store->addMacroProfile("M"); }, 0},
        {"updateMacroProfileName", [&] { return int64_t{store->updateMacroProfileName(1, "M")}; }, 0},
        {"modifyMacroInfo", [&] { return int64_t{store->modifyMacroInfo(macro)}; }, 0},
        {"deleteMacroProfile", [&] { return int64_t{store->deleteMacroProfile(1)}; }, 0},
        {"queryMacroRecord", [&] { return store->queryMacroRecord(1, records); }, 0},
        {"addMacroRecord",
         [&] {
             return store->addMacroRecord({0, 1, 2, 0, 4, "A"});
         },
         0},
        {"deleteMacroRecord", [&] { return int64_t{store->deleteMacroRecord(1)}; }, 0},
        {"getRecordCount", [&] { return store->getRecordCount(); }, 0},
        {"saveMacroRecords", [&] { return int64_t{store->saveMacroRecords(macro, records)}; }, 0},
    };
    ::testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), c.expected) << c.name;
    }
    EXPECT_FALSE(store->initDBdata(1));
    EXPECT_FALSE(store->writeConfigInfo(1));
    EXPECT_FALSE(store->resetProfile(1));
    // Nothing is printed: operations without a connection fail silently.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(key.macroDesc, "B");
    EXPECT_EQ(light.data, untouched.data);
    EXPECT_EQ(macro.macroName, "kept");
    EXPECT_EQ(profiles.size(), 1u);
    EXPECT_TRUE(keys.empty() && colours.empty() && records.empty());
    // The directory path still holds the plain file, so no call created the directory or a
    // database.
    EXPECT_TRUE(std::filesystem::is_regular_file(dbDir()));
}

// ---- Full disk ----

// Runs `body` in a child process whose files may not grow past `limit` bytes and returns
// everything the child printed.
std::string runWithFileSizeLimit(rlim_t limit, const std::function<void()>& body) {
    // The pipe carries the child's stdout back to the parent.
    int fds[2];
    if (pipe(fds) != 0) {
        return "pipe failed";
    }
    // Flushing before fork keeps buffered output from being written twice, once by each process.
    std::cout.flush();
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(fds[0]);
        // Sends the child's stdout into the write end of the pipe.
        dup2(fds[1], STDOUT_FILENO);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // child, so SQLite sees an I/O error.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit r{};
        getrlimit(RLIMIT_FSIZE, &r);
        // Only the soft limit is lowered; the hard limit read by getrlimit is kept.
        r.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &r);
        body();
        // _exit skips stream cleanup and the parent's exit handlers, so the output must be flushed
        // by hand first or it is lost.
        std::cout.flush();
        _exit(0);
    }
    ::close(fds[1]);
    std::string out;
    std::array<char, 1024> buffer{};
    ssize_t n = 0;
    while ((n = read(fds[0], buffer.data(), buffer.size())) > 0) {
        out.append(buffer.data(), static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    // Reaps the child; its exit status is not examined, only its printed output.
    waitpid(pid, &status, 0);
    return out;
}

TEST_F(StoreTest, FullDiskOnFirstStartLeavesAnEmptyFileThatLaterStartsFill) {
    // With a limit of 0 the file can be created but never grown. Table creation fails with a disk
    // I/O error, the connection still reports success, and both operations return 0.
    const std::string output = runWithFileSizeLimit(0, [] {
        DeviceSQLite store(kFileName);
        std::cout << "addProfile " << store.addProfile("P") << "\n";
        std::cout << "writeLightProfile " << store.writeLightProfile(1) << "\n";
    });
    EXPECT_EQ(output,
              "createTable fail disk I/O error\ninit: connect success\naddProfile 0\n"
              "writeLightProfile 0\n");
    // The failed first start leaves an empty file behind.
    EXPECT_EQ(std::filesystem::file_size(dbPath()), 0u);

    std::string reopened;
    // An open with no limit fills the empty file with the factory contents.
    open(&reopened);
    EXPECT_EQ(reopened, kConnected);
    EXPECT_EQ(raw().count("t_configdata"), 13);
}

TEST_F(StoreTest, FullDiskInUseFailsWritesAndKeepsReads) {
    open();
    // A limit the size of a single page: the existing file can be read, but a write that needs the
    // journal cannot get room.
    constexpr rlim_t kNoRoomForAJournalPage = 4096;
    const std::string output = runWithFileSizeLimit(kNoRoomForAJournalPage, [] {
        DeviceSQLite store(kFileName);
        // Prints the bool and the id back to back, then the language, which gives "00 1033".
        std::cout << store.writeLightProfile(1) << store.addProfile("P") << " "
                  << store.getConfigData(1, "language") << "\n";
    });
    // The open succeeds within the limit, writes fail, and the read still returns the stored
    // language.
    EXPECT_EQ(output, std::string(kConnected) + "00 1033\n");
    EXPECT_EQ(raw().count("t_lightdata"), 0);
    EXPECT_EQ(raw().count("t_configdata"), 13);
    EXPECT_EQ(raw().count("t_profile"), 1);
}

// A file another connection keeps locked is waited for: released within the wait the store
// opens as usual; held past it the store is not opened, the file is not taken for damaged and
// its rows stay as they were.
TEST_F(StoreTest, LockedFileIsWaitedForThenNotOpened) {
    open();
    // The name 'kept' marks the row so the check below can show the blocked open did not rewrite
    // it.
    raw().exec(R"(UPDATE "t_profile" SET "name" = 'kept' WHERE "profId" = 1)");
    struct Case {
        std::chrono::milliseconds held;
        bool opens;
        const char* output;
    };
    // The store's wait for a lock lies between these hold times: a 500 ms hold is outlasted, a
    // 3000 ms hold is not.
    const Case cases[] = {
        {std::chrono::milliseconds(500), true, kConnected},
        {std::chrono::milliseconds(3000), false, "init: connect fail database is locked\n"},
    };
    for (const Case& c : cases) {
        // Failures are tagged with the hold time in milliseconds.
        SCOPED_TRACE(c.held.count());
        std::promise<void> locked;
        // The holder thread takes an exclusive lock on its own connection and keeps it for the
        // case's hold time.
        std::thread holder([&] {
            RawDb other(dbPath());
            other.exec("BEGIN EXCLUSIVE");
            // The promise makes the store's open start only after the lock is actually held.
            locked.set_value();
            std::this_thread::sleep_for(c.held);
            other.exec("COMMIT");
        });
        locked.get_future().wait();
        std::string output;
        const auto store = open(&output);
        // The thread is joined after the open, so the lock is released before the next case and
        // before the raw reads below.
        holder.join();
        EXPECT_EQ(store->isOpen(), c.opens);
        // A lock that times out must not be taken for an unusable file.
        EXPECT_FALSE(store->unusableFile());
        EXPECT_EQ(output, c.output);
        EXPECT_EQ(raw().rows(R"(SELECT "name" FROM "t_profile")"), std::vector<std::string>{"kept"});
        EXPECT_EQ(raw().count("t_configdata"), 13);
    }
}

}  // namespace
}  // namespace storetest
