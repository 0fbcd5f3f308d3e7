/*
 * Implements the connection, schema, factory-default, profile, settings and lighting-effect parts
 * of the configuration store on top of a SQLite file. The constructor checks the file name and
 * directory and opens the file. It refuses the file unless every non-internal schema object is one
 * of the ten known tables, with exactly its expected columns, and the file passes a quick
 * integrity check. It then creates missing tables and factory rows and attaches a change log that
 * skips bookkeeping settings. Every method that touches the store first tests db, then runs
 * statements through kvsql::Query; multi-step writes are wrapped in kvsql::Transaction and
 * committed only after all steps succeed. Creation, restore and reset share the namespace helpers,
 * whose own transactions nest inside the caller's.
 */
#include "SQLite/DeviceSQLite.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "SQLite/ChangeLog.h"
#include "SQLite/SettingKeys.h"
#include "SQLite/SqliteDatabase.h"
#include "SQLite/StoreByte.h"
#include "SQLite/StoreLocation.h"
#include "SQLite/StoreTables.h"

using kvsql::Query;
using kvsql::Transaction;

namespace {

// ---- Schema ----

struct TableSpec {
    // Compared with the names listed in sqlite_master to recognise the store's own tables.
    std::string_view name;
    std::string_view columns;  // column names in creation order, comma-separated
    // Every statement uses IF NOT EXISTS, so running them over an existing file adds only the
    // tables it lacks and leaves existing rows alone.
    const char* create;
};

// Creation order.
constexpr std::array<TableSpec, 10> kTables{{
    {"t_profile", "profId,name",
     R"(CREATE TABLE IF NOT EXISTS "t_profile" ("profId" INTEGER PRIMARY KEY NOT NULL, "name" TEXT))"},
    {"t_configdata", "keyId,key,profId,value",
     R"(CREATE TABLE IF NOT EXISTS "t_configdata" ("keyId" INTEGER PRIMARY KEY NOT NULL, "key" TEXT NOT NULL, "profId" INTEGER NOT NULL, "value" TEXT NOT NULL))"},
    {"t_lightdata",
     "lightId,profId,name,mode,byte1,byte2,byte3,byte4,byte5,byte6,byte7,byte8,byte9,byte10,"
     "byte11,status",
     R"(CREATE TABLE IF NOT EXISTS "t_lightdata" ("lightId" INTEGER PRIMARY KEY NOT NULL, "profId" INTEGER NOT NULL, "name" TEXT, "mode" INTEGER NOT NULL, "byte1" INTEGER NOT NULL, "byte2" INTEGER NOT NULL, "byte3" INTEGER NOT NULL, "byte4" INTEGER NOT NULL, "byte5" INTEGER NOT NULL, "byte6" INTEGER NOT NULL, "byte7" INTEGER NOT NULL, "byte8" INTEGER NOT NULL, "byte9" INTEGER NOT NULL, "byte10" INTEGER NOT NULL, "byte11" INTEGER NOT NULL, "status" INTEGER NOT NULL))"},
    {"t_keyrgb", "rgbId,lightId,profId,keyvalue,rgbvalue",
     R"(CREATE TABLE IF NOT EXISTS "t_keyrgb" ("rgbId" INTEGER PRIMARY KEY NOT NULL, "lightId" INTEGER NOT NULL, "profId" INTEGER NOT NULL, "keyvalue" INTEGER NOT NULL, "rgbvalue" INTEGER NOT NULL))"},
    {"t_userlight_data", "light_id,profile,name,speed,brightness",
     R"(CREATE TABLE IF NOT EXISTS "t_userlight_data" ("light_id" INTEGER PRIMARY KEY NOT NULL, "profile" INTEGER NOT NULL, "name" TEXT, "speed" INTEGER NOT NULL, "brightness" INTEGER NOT NULL))"},
    {"t_userlight_leddata", "ledId,light_id,keyvalue,rgbvalue",
     R"(CREATE TABLE IF NOT EXISTS "t_userlight_leddata" ("ledId" INTEGER PRIMARY KEY NOT NULL, "light_id" INTEGER NOT NULL, "keyvalue" INTEGER NOT NULL, "rgbvalue" INTEGER NOT NULL))"},
    {"t_triggerkey", "triggerId,profId,layer,keyvalue,keydesc",
     R"(CREATE TABLE IF NOT EXISTS "t_triggerkey" ("triggerId" INTEGER PRIMARY KEY NOT NULL, "profId" INTEGER NOT NULL, "layer" INTEGER NOT NULL, "keyvalue" INTEGER NOT NULL, "keydesc" TEXT NOT NULL))"},
    {"t_keyprofile",
     "keyId,profId,fnlayerId,keyvalue,macroType,macroValue,macro2Value,macro3Value,macroDesc",
     R"(CREATE TABLE IF NOT EXISTS "t_keyprofile" ("keyId" INTEGER PRIMARY KEY NOT NULL, "profId" INTEGER NOT NULL, "fnlayerId" INTEGER NOT NULL, "keyvalue" INTEGER NOT NULL, "macroType" INTEGER NOT NULL, "macroValue" INTEGER NOT NULL, "macro2Value" INTEGER NOT NULL, "macro3Value" INTEGER NOT NULL, "macroDesc" TEXT NOT NULL))"},
    {"t_macro_data", "macro_id,play_times,delay_type,delay_time,macro_name",
     R"(CREATE TABLE IF NOT EXISTS "t_macro_data" ("macro_id" INTEGER PRIMARY KEY NOT NULL, "play_times" INTEGER NOT NULL, "delay_type" INTEGER NOT NULL, "delay_time" INTEGER NOT NULL, "macro_name" TEXT NOT NULL))"},
    {"t_macrorecord", "record_id,macro_id,record_type,record_index,record_desc,record_value",
     R"(CREATE TABLE IF NOT EXISTS "t_macrorecord" ("record_id" INTEGER PRIMARY KEY NOT NULL, "macro_id" INTEGER NOT NULL, "record_type" INTEGER NOT NULL, "record_index" INTEGER NOT NULL, "record_desc" TEXT NOT NULL, "record_value" INTEGER NOT NULL))"},
}};

// Removal order; "t_triggerkey" is kept.
constexpr std::array<const char*, 9> kDropStatements{
    R"(DROP TABLE "t_configdata")",     R"(DROP TABLE "t_profile")",
    R"(DROP TABLE "t_lightdata")",      R"(DROP TABLE "t_keyrgb")",
    R"(DROP TABLE "t_userlight_data")", R"(DROP TABLE "t_userlight_leddata")",
    R"(DROP TABLE "t_keyprofile")",     R"(DROP TABLE "t_macro_data")",
    R"(DROP TABLE "t_macrorecord")",
};

// Lists every schema object (tables, indexes, views, triggers); checkOwnDatabase treats any
// non-internal object that is not a known table as foreign.
constexpr const char* kSchemaObjects = R"(SELECT "type", "name" FROM "sqlite_master")";
// The table name is bound as a parameter; ordering by "cid" yields columns in creation order,
// which is the order the "columns" strings of kTables use.
constexpr const char* kTableColumns = R"(SELECT "name" FROM pragma_table_info(?) ORDER BY "cid")";
// On a sound file quick_check returns a single row holding kQuickCheckOk; otherwise its rows
// describe the problems found.
constexpr const char* kQuickCheck = "PRAGMA quick_check";
constexpr std::string_view kQuickCheckOk = "ok";
// Objects SQLite creates by itself (for example "sqlite_sequence" or automatic indexes) carry this
// prefix and are skipped by the ownership check.
constexpr std::string_view kInternalPrefix = "sqlite_";
constexpr const char* kMalformed = "database disk image is malformed";
constexpr const char* kForeignData = "the file holds data of another application";

// ---- Factory contents ----

struct Setting {
    // Key and its factory value as text, the form stored in "t_configdata"."value".
    std::string_view key;
    std::string_view value;
};

// The profile whose settings rows hold the application-wide settings; resetProfile treats this
// profile specially.
constexpr int64_t kGlobalProfile = setting::kSettingsProfile;
constexpr std::string_view kFirstProfileName = "Configuration File 1";
constexpr std::string_view kLanguageKey = setting::kLanguage;

// Application-wide settings, stored under profile 1, in insertion order.
constexpr std::array<Setting, 13> kGlobalSettings{{
    {setting::kKeyboardLayoutCamel, "0"},
    {kLanguageKey, "1033"},
    {setting::kGameMode, "0"},
    {setting::kDisableAltTab, "0"},
    {setting::kDisableAltF4, "0"},
    {setting::kDisableWin, "0"},
    {setting::kKeyboardLayout, "0"},
    {setting::kCustomLightRun, "0"},
    {setting::kCurCustomLightMode, "0"},
    {setting::kFnLayer, "0"},
    {setting::kSleepLight, "0"},
    {setting::kFnFunction, "0"},
    {setting::kTabView, "1"},
}};

// Settings written for every profile, in insertion order.
constexpr std::array<Setting, 15> kProfileSettings{{
    {setting::kReportRate, "0"},
    {setting::kDpiSwitchConfig, "15"},
    {setting::kDpiIndex, "1"},
    {setting::kDpiGroup0Value, "12"},
    {setting::kDpiGroup1Value, "24"},
    {setting::kDpiGroup2Value, "32"},
    {setting::kDpiGroup3Value, "50"},
    {setting::kDpiGroup4Value, "100"},
    {setting::kDpiGroup5Value, "160"},
    {setting::kDpiGroup0Rgb, "16777215"},
    {setting::kDpiGroup1Rgb, "255"},
    {setting::kDpiGroup2Rgb, "65280"},
    {setting::kDpiGroup3Rgb, "16711680"},
    {setting::kDpiGroup4Rgb, "1676960"},
    {setting::kDpiGroup5Rgb, "16711935"},
}};

// Default lighting effects: one row per effect number.
constexpr int64_t kEffectCount = 21;
// Stored as "name" in every default effect row.
constexpr std::string_view kEffectRowName = "radiName";
constexpr size_t kEffectParameterBytes = 11;  // "byte1".."byte11"
// "byte1".."byte11" of every default effect; mode kDownwardEffect differs only in byte11.
constexpr std::array<int64_t, kEffectParameterBytes> kDefaultEffectBytes{202, 81, 0,  0,  0, 0,
                                                                         0,   1,  15, 12, 0};
constexpr size_t kDirectionByte = 10;  // index of "byte11" in kDefaultEffectBytes
constexpr int64_t kDownwardEffect = 10;
constexpr int64_t kDownwardDirection = 3;
// Effect given status 1 when the default rows are written; resetProfile selects
// kResetSelectedEffect instead.
constexpr int64_t kDefaultSelectedEffect = 11;
constexpr int64_t kResetSelectedEffect = 3;

// ---- Statements ----

constexpr const char* kFirstProfile = R"(SELECT "profId" FROM "t_profile" LIMIT 1)";
// Used only to tell whether the table has any row at all.
constexpr const char* kFirstSetting = R"(SELECT "keyId" FROM "t_configdata" LIMIT 1)";
constexpr const char* kInsertProfile = R"(INSERT INTO "t_profile" ("name") VALUES (?))";
constexpr const char* kDeleteProfile = R"(DELETE FROM "t_profile" WHERE "profId" = ?)";
constexpr const char* kRenameProfile = R"(UPDATE "t_profile" SET "name" = ? WHERE "profId" = ?)";
constexpr const char* kAllProfiles = R"(SELECT "profId", "name" FROM "t_profile" ORDER BY "profId")";

constexpr const char* kInsertSetting =
    R"(INSERT INTO "t_configdata" ("key", "profId", "value") VALUES (?, ?, ?))";
constexpr const char* kUpdateSetting =
    R"(UPDATE "t_configdata" SET "value" = ? WHERE "profId" = ? AND "key" = ?)";
// writeConfigData can leave several rows for one key; ordering by "keyId" makes the oldest row the
// one read.
constexpr const char* kReadSetting =
    R"(SELECT "value" FROM "t_configdata" WHERE "profId" = ? AND "key" = ? ORDER BY "keyId" LIMIT 1)";
constexpr const char* kDeleteSettings = R"(DELETE FROM "t_configdata" WHERE "profId" = ?)";
// Also returns "keyId", so resetProfile can put a kept row back under its old id.
constexpr const char* kReadSettingRow =
    R"(SELECT "keyId", "value" FROM "t_configdata" WHERE "profId" = ? AND "key" = ? ORDER BY "keyId" LIMIT 1)";
// Gives the row an explicit "keyId" instead of the next rowid.
constexpr const char* kInsertSettingAt =
    R"(INSERT INTO "t_configdata" ("keyId", "key", "profId", "value") VALUES (?, ?, ?, ?))";
// Moves a row to another "keyId"; only succeeds when that id is free.
constexpr const char* kMoveSetting =
    R"(UPDATE "t_configdata" SET "keyId" = ? WHERE "profId" = ? AND "key" = ?)";
// Fifteen key placeholders after "profId", one per entry of kProfileSettings; deleteProfile binds
// them by position 2..16.
constexpr const char* kDeleteProfileSettings =
    R"(DELETE FROM "t_configdata" WHERE "profId" = ? AND "key" IN (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))";
constexpr const char* kDeleteSetting = R"(DELETE FROM "t_configdata" WHERE "profId" = ? AND "key" = ?)";
constexpr const char* kDeleteKeyAssignments = R"(DELETE FROM "t_keyprofile" WHERE "profId" = ?)";

constexpr const char* kFirstEffect = R"(SELECT "lightId" FROM "t_lightdata" WHERE "profId" = ? LIMIT 1)";
constexpr const char* kInsertEffect =
    R"(INSERT INTO "t_lightdata" ("profId", "name", "mode", "byte1", "byte2", "byte3", "byte4", "byte5", "byte6", "byte7", "byte8", "byte9", "byte10", "byte11", "status") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))";
// "mode" is column 4 and "byte1".."byte11" follow it, so reading from column kReadModeColumn
// yields mode followed by the eleven bytes.
constexpr const char* kReadEffect =
    R"(SELECT "lightId", "profId", "name", "status", "mode", "byte1", "byte2", "byte3", "byte4", "byte5", "byte6", "byte7", "byte8", "byte9", "byte10", "byte11" FROM "t_lightdata" WHERE "profId" = ? AND "mode" = ? ORDER BY "lightId" LIMIT 1)";
constexpr const char* kUpdateEffect =
    R"(UPDATE "t_lightdata" SET "byte1" = ?, "byte2" = ?, "byte3" = ?, "byte4" = ?, "byte5" = ?, "byte6" = ?, "byte7" = ?, "byte8" = ?, "byte9" = ?, "byte10" = ?, "byte11" = ? WHERE "profId" = ? AND "mode" = ?)";
// Clears the mark on every effect row of the profile; kMarkSelection then sets it on one.
constexpr const char* kClearSelection = R"(UPDATE "t_lightdata" SET "status" = ? WHERE "profId" = ?)";
constexpr const char* kMarkSelection =
    R"(UPDATE "t_lightdata" SET "status" = ? WHERE "profId" = ? AND "mode" = ?)";
constexpr const char* kSelectedEffect =
    R"(SELECT "mode" FROM "t_lightdata" WHERE "profId" = ? AND "status" = ? ORDER BY "lightId" LIMIT 1)";
constexpr const char* kDeleteEffects = R"(DELETE FROM "t_lightdata" WHERE "profId" = ?)";

// Values of "status": exactly one effect row per profile is meant to carry kStatusSelected.
constexpr int64_t kStatusSelected = 1;
constexpr int64_t kStatusNotSelected = 0;
// Parameter positions in kInsertEffect and kUpdateEffect, and the column of "mode" in kReadEffect.
constexpr int kInsertFirstByte = 4;
// Parameters 1-3 are profile, name and mode, 4-14 the eleven bytes, 15 the status.
constexpr int kInsertStatus = 15;
// In kUpdateEffect parameters 1-11 are the bytes, 12 the profile, 13 the mode.
constexpr int kUpdateProfile = 12;
constexpr int kUpdateMode = 13;
constexpr int kReadModeColumn = 4;

// ---- Diagnostics ----

constexpr std::string_view kConnectFail = "init: connect fail ";
constexpr std::string_view kConnectSuccess = "init: connect success";
constexpr std::string_view kCreateFail = "createTable fail ";
constexpr std::string_view kCreateSuccess = "createTable success";
constexpr std::string_view kInsertRowFail = "insertRow  fail ";
constexpr std::string_view kDropSuccess = "dropTable  success";
constexpr std::string_view kDropFail = "dropTable table failed ";
constexpr std::string_view kResetFail = "resetProfile  fail ";
constexpr std::string_view kRestoreSuccess = "restoreFactory  success";
constexpr std::string_view kRestoreFail = "restoreFactory  fail ";

// Writes prefix and detail on one line; std::endl flushes, so the line appears even if the process
// ends soon after.
void printDiagnostic(std::string_view prefix, std::string_view detail = {}) {
    std::cout << prefix << detail << std::endl;
}

// ---- Helpers shared by several operations ----

bool isPlainFileName(const std::string& name) {
    // Rejects "", ".", ".." and anything holding '/' or NUL, so the name cannot leave the store
    // directory or be cut short by the C API.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Why an opened file is not taken as the store.
struct Refusal {
    std::string reason;         // empty: the file is a sound store (or a new, empty database)
    bool unusableFile = false;  // not a database, damaged, or another application's data
};

// Copies the connection's last error; the flag comes from the database, which tells whether the
// error means a damaged or non-database file.
Refusal refusalFromError(const kvsql::Database& db) {
    return {db.lastError(), db.lastErrorIsDamagedFile()};
}

// Checks that the open file is a sound SQLite database whose tables, if any, are the store's.
Refusal checkOwnDatabase(kvsql::Database& db) {
    // Set once a known table with the right columns is found; an empty new database leaves it
    // false and skips the integrity check.
    bool hasTables = false;
    Query objects(db, kSchemaObjects);
    while (objects.next()) {
        const std::string type = objects.text(0);
        const std::string name = objects.text(1);
        // Internal objects are skipped, so SQLite's own tables never make a file look foreign.
        if (name.starts_with(kInternalPrefix)) {
            continue;
        }
        const auto known = std::find_if(kTables.begin(), kTables.end(),
                                        [&](const TableSpec& t) { return t.name == name; });
        // Any index, view or trigger, or a table of another name, marks the file as another
        // application's. Example: a leftover "t_old" table refuses the whole file.
        if (type != "table" || known == kTables.end()) {
            return {kForeignData, true};
        }
        // Rebuilds the comma-joined column list, e.g. "profId,name" for "t_profile", for an exact
        // string comparison with TableSpec::columns.
        std::string columns;
        Query info(db, kTableColumns);
        info.bind(name);
        while (info.next()) {
            columns += (columns.empty() ? "" : ",") + info.text(0);
        }
        if (!info.ok()) {
            return refusalFromError(db);
        }
        // An extra, missing, renamed or reordered column all give a different string, so such a
        // table also counts as foreign.
        if (columns != known->columns) {
            return {kForeignData, true};
        }
        hasTables = true;
    }
    if (!objects.ok()) {
        return refusalFromError(db);
    }
    // Only run on a file that holds store tables, so creating a brand-new store does not pay for
    // the scan.
    if (hasTables) {
        Query check(db, kQuickCheck);
        if (!check.next()) {
            // No row and no error is reported as its own reason, not as a damaged file.
            return check.ok() ? Refusal{"integrity check gave no result", false} : refusalFromError(db);
        }
        if (check.text(0) != kQuickCheckOk) {
            return {kMalformed, true};
        }
    }
    return {};
}

// Creates the ten tables where missing.
bool createStoreTables(kvsql::Database& db) {
    // Stops at the first failing statement; tables created before it stay unless the caller's
    // transaction is undone.
    for (const TableSpec& table : kTables) {
        if (!db.exec(table.create)) {
            return false;
        }
    }
    return true;
}

// Removes the nine tables that a factory restore empties ("t_triggerkey" is kept).
bool dropStoreTables(kvsql::Database& db) {
    // DROP TABLE without IF EXISTS fails when the table is missing, which ends the loop there.
    for (const char* statement : kDropStatements) {
        if (!db.exec(statement)) {
            return false;
        }
    }
    return true;
}

// Inserts the thirteen global rows; the first carries `firstProfile`, the others profile 1.
// `language` replaces the factory language when not empty.
bool insertGlobalSettings(kvsql::Database& db, int64_t firstProfile, std::string_view language) {
    // Only the first of the thirteen rows takes `firstProfile`; every later row is written under
    // kGlobalProfile.
    bool first = true;
    for (const Setting& setting : kGlobalSettings) {
        // An empty `language` keeps the factory value from kGlobalSettings; resetProfile uses this
        // to put back the kept language.
        const std::string_view value =
            (setting.key == kLanguageKey && !language.empty()) ? language : setting.value;
        Query insert(db, kInsertSetting);
        insert.bind(setting.key, first ? firstProfile : kGlobalProfile, value);
        if (!insert.run()) {
            return false;
        }
        first = false;
    }
    return true;
}

// Writes the fifteen kProfileSettings rows under `profile` with no check for existing rows, so
// calling it twice duplicates them.
bool insertProfileSettings(kvsql::Database& db, int64_t profile) {
    for (const Setting& setting : kProfileSettings) {
        Query insert(db, kInsertSetting);
        insert.bind(setting.key, profile, setting.value);
        if (!insert.run()) {
            return false;
        }
    }
    return true;
}

bool insertDefaultEffects(kvsql::Database& db, int64_t profile) {
    // Writes 21 rows, modes 0 through 20.
    for (int64_t mode = 0; mode < kEffectCount; ++mode) {
        std::array<int64_t, kEffectParameterBytes> bytes = kDefaultEffectBytes;
        // Example: mode 10 gets byte11 = 3; every other mode keeps the shared byte11 value.
        if (mode == kDownwardEffect) {
            bytes[kDirectionByte] = kDownwardDirection;
        }
        // Only mode 11 starts selected; all others get status 0.
        const int64_t status = mode == kDefaultSelectedEffect ? kStatusSelected : kStatusNotSelected;
        Query insert(db, kInsertEffect);
        insert.bind(profile, kEffectRowName, mode);
        for (size_t i = 0; i < bytes.size(); ++i) {
            // i = 0 binds parameter 4 ("byte1") and i = 10 binds parameter 14 ("byte11").
            insert.bindAt(kInsertFirstByte + static_cast<int>(i), bytes[i]);
        }
        insert.bindAt(kInsertStatus, status);
        if (!insert.run()) {
            return false;
        }
    }
    return true;
}

bool markSelectedEffect(kvsql::Database& db, int64_t profile, int64_t mode) {
    // Clearing and marking happen together, so no moment is committed with zero or two selected
    // rows. If `mode` has no row, the commit leaves the profile with none selected.
    Transaction tx(db);
    if (!tx.ok()) {
        return false;
    }
    if (!Query(db, kClearSelection).bind(kStatusNotSelected, profile).run()) {
        return false;
    }
    if (!Query(db, kMarkSelection).bind(kStatusSelected, profile, mode).run()) {
        return false;
    }
    return tx.commit();
}

// The first profile when "t_profile" is empty and the global settings (the first row carrying
// `profile`, "language" = `language`) when "t_configdata" is empty; all or nothing.
bool insertFactoryContents(kvsql::Database& db, int64_t profile, std::string_view language) {
    // Both checks and inserts share one transaction, so a failed settings insert also undoes a
    // freshly added first profile.
    Transaction tx(db);
    if (!tx.ok()) {
        return false;
    }
    bool hasProfile = false;
    {
        Query first(db, kFirstProfile);
        // next() reports a row; ok() separately tells an empty table from a failed query.
        hasProfile = first.next();
        if (!first.ok()) {
            return false;
        }
    }
    // The first profile is added only to an empty "t_profile"; with rows present nothing is
    // inserted.
    if (!hasProfile && !Query(db, kInsertProfile).bind(kFirstProfileName).run()) {
        return false;
    }
    bool hasSettings = false;
    {
        Query first(db, kFirstSetting);
        hasSettings = first.next();
        if (!first.ok()) {
            return false;
        }
    }
    // The global settings are written only when "t_configdata" has no row at all, whatever profile
    // those rows belong to.
    if (!hasSettings && !insertGlobalSettings(db, profile, language)) {
        return false;
    }
    return tx.commit();
}

// The store's own tables (SQLite's are left out of the change log).
constexpr std::string_view kStoreTablePrefix = "t_";

// A settings row the program writes by itself, not an edit: which profile is selected, the
// downloads not finished, the interface language.
bool isBookkeeping(const kvsql::RowChange& change) {
    // Only rows of the settings table can be bookkeeping; changes to any other table are always
    // logged.
    if (change.table != storetable::kSettings) {
        return false;
    }
    // Reads the key column of the changed row; the row is bookkeeping only for the
    // current-profile, unfinished-downloads and language keys.
    const std::string key = change.text(storetable::kSettingKey);
    return key == setting::kCurrentProfile || key == setting::kUnfinishedDownloads ||
           key == setting::kLanguage;
}

}  // namespace

// ---- Connection and schema ----

DeviceSQLite::DeviceSQLite(const std::string& device, std::string factoryLanguage)
    : factoryLanguage_(std::move(factoryLanguage)) {
    // An empty result means no usable user data directory; nothing is touched and the object stays
    // without a connection.
    const std::string directory = storeDirectory();
    if (directory.empty()) {
        printDiagnostic(kConnectFail, "no user data directory: HOME is not an absolute path");
        return;
    }
    // Checked before building path_, so a bad name leaves filePath() empty.
    if (!isPlainFileName(device)) {
        printDiagnostic(kConnectFail, "invalid database file name");
        return;
    }
    // directory + device with no separator added, so the directory text must end in one.
    path_ = directory + device;

    std::error_code ec;
    // Creates missing parent directories; an existing path that is not a directory is caught by
    // the next test.
    std::filesystem::create_directories(directory, ec);
    // Only when creation reported no error is the path tested; a non-directory becomes
    // not_a_directory, while an error from is_directory itself stays in ec.
    if (!ec && !std::filesystem::is_directory(directory, ec) && !ec) {
        ec = std::make_error_code(std::errc::not_a_directory);
    }
    if (ec) {
        printDiagnostic(kConnectFail, ec.message());
        return;
    }
    // A status error (for example a missing file) leaves this test false and opening proceeds, so
    // a new file can be created.
    const auto status = std::filesystem::status(path_, ec);
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        printDiagnostic(kConnectFail, "the database path is not a regular file");
        return;
    }

    std::string error;
    // Returns null with `error` filled when the file cannot be opened.
    std::unique_ptr<kvsql::Database> connection = kvsql::Database::open(path_, error);
    if (!connection) {
        printDiagnostic(kConnectFail, error);
        return;
    }
    // Runs before any write, so a refused file is left exactly as it was.
    const Refusal refusal = checkOwnDatabase(*connection);
    if (!refusal.reason.empty()) {
        printDiagnostic(kConnectFail, refusal.reason);
        // Recorded only on refusal, so unusableFile() stays false for directory, permission or
        // open errors.
        unusableFile_ = refusal.unusableFile;
        return;
    }
    // db is set only after the checks pass; createTable and everything later depend on it being
    // non-null.
    db = std::move(connection);
    createTable();
    // The filter keeps changes to tables starting with "t_" except bookkeeping settings rows;
    // changes_ is built after createTable has written the factory rows.
    changes_ = std::make_unique<kvsql::ChangeLog>(*db, [](const kvsql::RowChange& change) {
        return change.table.starts_with(kStoreTablePrefix) && !isBookkeeping(change);
    });
    printDiagnostic(kConnectSuccess);
}

// changes_ is built from *db and members are destroyed in reverse declaration order, so changes_
// ends before db.
DeviceSQLite::~DeviceSQLite() = default;

std::optional<std::string> DeviceSQLite::peekConfigData(const std::string& device, int64_t profile,
                                                        const std::string& keyValue) {
    // Static and independent of any object: it only reads an existing file, creates no directory
    // and runs no ownership check.
    const std::string directory = storeDirectory();
    if (directory.empty() || !isPlainFileName(device)) {
        return std::nullopt;
    }
    const std::string path = directory + device;
    std::error_code ec;
    // A missing file yields false with ec set, so nothing is created.
    if (!std::filesystem::is_regular_file(path, ec)) {
        return std::nullopt;
    }
    std::string error;
    // Read-only, so the query writes nothing to the file.
    const std::unique_ptr<kvsql::Database> connection = kvsql::Database::openReadOnly(path, error);
    if (!connection) {
        return std::nullopt;
    }
    // Any query failure, including a file without "t_configdata", ends in no row and therefore
    // nullopt.
    Query query(*connection, kReadSetting);
    query.bind(profile, keyValue);
    if (!query.next()) {
        return std::nullopt;
    }
    return query.text(0);
}

bool DeviceSQLite::isOpen() const { return db != nullptr; }

// Called only by the constructor after db is set; errors are printed, not returned.
void DeviceSQLite::createTable() {
    if (!db) {
        return;
    }
    // One transaction: a new file ends up either complete or untouched.
    Transaction tx(*db);
    if (!tx.ok()) {
        printDiagnostic(kCreateFail, db->lastError());
        return;
    }
    if (!createStoreTables(*db)) {
        printDiagnostic(kCreateFail, db->lastError());
        return;
    }
    // initDBdata opens its own transaction inside this one; the outer commit decides whether the
    // new tables and rows are kept.
    if (!initDBdata(kGlobalProfile) || !tx.commit()) {
        printDiagnostic(kCreateFail, db->lastError());
        return;
    }
    printDiagnostic(kCreateSuccess);
}

// Lets a caller group several store operations; their own transactions nest inside this one.
bool DeviceSQLite::runAllOrNothing(const std::function<bool()>& steps) {
    if (!db) {
        return false;
    }
    Transaction tx(*db);
    // Short-circuit order: steps never run without a transaction, and a false return from steps
    // skips the commit.
    return tx.ok() && steps() && tx.commit();
}

bool DeviceSQLite::dropTable() {
    if (!db) {
        return false;
    }
    // Not wrapped in a transaction, so tables dropped before a failing statement stay dropped.
    if (!dropStoreTables(*db)) {
        printDiagnostic(kDropFail, db->lastError());
        return false;
    }
    printDiagnostic(kDropSuccess);
    return true;
}

bool DeviceSQLite::restoreFactory() {
    if (!db) {
        return false;
    }
    Transaction tx(*db);
    // Drop, create and refill run inside one transaction; createStoreTables recreates the nine
    // dropped tables empty, while "t_triggerkey" keeps its rows.
    if (!tx.ok() || !dropStoreTables(*db) || !createStoreTables(*db) ||
        !insertFactoryContents(*db, kGlobalProfile, factoryLanguage_) || !tx.commit()) {
        printDiagnostic(kRestoreFail, db->lastError());
        return false;
    }
    printDiagnostic(kRestoreSuccess);
    return true;
}

// ---- Factory contents and reset ----

bool DeviceSQLite::initDBdata(int64_t profile) {
    if (!db) {
        return false;
    }
    // Writes under `profile` only the first global settings row; the others go to kGlobalProfile,
    // as insertGlobalSettings does.
    if (!insertFactoryContents(*db, profile, factoryLanguage_)) {
        printDiagnostic(kInsertRowFail, db->lastError());
        return false;
    }
    return true;
}

bool DeviceSQLite::writeLightProfile(int64_t profile) {
    if (!db) {
        return false;
    }
    {
        // The existence of any effect row for the profile is taken to mean its settings rows exist
        // as well.
        Query first(*db, kFirstEffect);
        first.bind(profile);
        // Existing effect rows end the call with true and nothing written.
        if (first.next()) {
            return true;
        }
        if (!first.ok()) {
            return false;
        }
    }
    // Settings and the 21 effect rows are written together; a failure in either leaves neither.
    Transaction tx(*db);
    return tx.ok() && insertProfileSettings(*db, profile) && insertDefaultEffects(*db, profile) &&
           tx.commit();
}

// Adds the fifteen rows without checking for existing ones.
bool DeviceSQLite::writeConfigInfo(int64_t profile) {
    if (!db) {
        return false;
    }
    Transaction tx(*db);
    return tx.ok() && insertProfileSettings(*db, profile) && tx.commit();
}

bool DeviceSQLite::resetProfile(int64_t profile) {
    if (!db) {
        return false;
    }
    Transaction tx(*db);
    // Every failure path prints the connection's last error and returns false before commit.
    auto fail = [&] {
        printDiagnostic(kResetFail, db->lastError());
        return false;
    };
    if (!tx.ok()) {
        return fail();
    }
    // Profile 1 holds the application-wide settings: they survive the reset with their factory
    // values, except the interface language and the selected profile, which are kept as they
    // were, in their rows.
    struct KeptRow {
        int64_t id = 0;
        std::string value;
    };
    // Fills `kept` only when a row exists; returns false only on a query error, so a missing key
    // is not a failure.
    const auto readKept = [this](std::string_view key, std::optional<KeptRow>& kept) {
        Query read(*db, kReadSettingRow);
        read.bind(kGlobalProfile, key);
        if (read.next()) {
            kept = KeptRow{read.int64(0), read.text(1)};
        }
        return read.ok();
    };
    std::optional<KeptRow> language;
    std::optional<KeptRow> selectedProfile;
    // Only when resetting profile 1 are the language and selected-profile rows read before
    // deletion.
    if (profile == kGlobalProfile &&
        (!readKept(kLanguageKey, language) || !readKept(setting::kCurrentProfile, selectedProfile))) {
        return fail();
    }
    // Removes all of the profile's settings rows; for profile 1 this includes the global settings.
    if (!Query(*db, kDeleteKeyAssignments).bind(profile).run() ||
        !Query(*db, kDeleteSettings).bind(profile).run()) {
        return fail();
    }
    // Example: a kept language "2052" is written again; an absent or empty language falls back to
    // factoryLanguage_.
    if (profile == kGlobalProfile &&
        !insertGlobalSettings(
            *db, kGlobalProfile,
            !language || language->value.empty() ? factoryLanguage_ : language->value)) {
        return fail();
    }
    // The reinserted language row got a new rowid; it is moved back to its old "keyId", which is
    // free because the old row was deleted.
    if (language && !Query(*db, kMoveSetting).bind(language->id, kGlobalProfile, kLanguageKey).run()) {
        return fail();
    }
    // The selected-profile row is not among kGlobalSettings, so it is inserted again with its old
    // id and value.
    if (selectedProfile &&
        !Query(*db, kInsertSettingAt)
             .bind(selectedProfile->id, setting::kCurrentProfile, kGlobalProfile, selectedProfile->value)
             .run()) {
        return fail();
    }
    // markSelectedEffect nests its own transaction; the profile ends with effect 3 selected, or
    // none if it has no row for mode 3, and with fresh per-profile settings.
    if (!markSelectedEffect(*db, profile, kResetSelectedEffect) ||
        !insertProfileSettings(*db, profile) || !tx.commit()) {
        return fail();
    }
    return true;
}

// ---- Profiles ----

int64_t DeviceSQLite::addProfile(const std::string& profile_name) {
    // 0 is returned on failure because an inserted rowid is never 0 here.
    if (!db || !Query(*db, kInsertProfile).bind(profile_name).run()) {
        return 0;
    }
    return db->lastInsertRowId();
}

bool DeviceSQLite::deleteProfile(int64_t profile) {
    if (!db) {
        return false;
    }
    // Any early return leaves the transaction uncommitted, so partial deletes are not kept.
    Transaction tx(*db);
    if (!tx.ok() || !Query(*db, kDeleteProfile).bind(profile).run() ||
        !Query(*db, kDeleteKeyAssignments).bind(profile).run() ||
        !Query(*db, kDeleteEffects).bind(profile).run()) {
        return false;
    }
    // Only the fifteen per-profile keys are deleted, so profile 1's global settings survive when
    // profile 1 itself is deleted.
    Query settings(*db, kDeleteProfileSettings);
    settings.bindAt(1, profile);
    for (size_t i = 0; i < kProfileSettings.size(); ++i) {
        settings.bindAt(static_cast<int>(2 + i), kProfileSettings[i].key);
    }
    // "activelight" is removed separately, being outside kProfileSettings.
    return settings.run() && Query(*db, kDeleteSetting).bind(profile, setting::kActiveLight).run() &&
           tx.commit();
}

bool DeviceSQLite::updateProfileName(int64_t profile, const std::string& profile_name) {
    // True also when no profile has that id.
    return db && Query(*db, kRenameProfile).bind(profile_name, profile).run();
}

bool DeviceSQLite::queryProfileList(std::vector<ProfileData>& dataArray) {
    if (!db) {
        return false;
    }
    // Rows are gathered locally first, so a query failing halfway leaves dataArray unchanged.
    std::vector<ProfileData> rows;
    Query query(*db, kAllProfiles);
    while (query.next()) {
        rows.push_back(ProfileData{query.int64(0), query.text(1)});
    }
    if (!query.ok()) {
        return false;
    }
    // Appends instead of replacing; existing entries of dataArray stay in front.
    dataArray.insert(dataArray.end(), rows.begin(), rows.end());
    return true;
}

// ---- Settings ----

bool DeviceSQLite::writeConfigData(int64_t profile, const std::string& keyValue,
                                   const std::string& newvalue) {
    // Calling it for a key that already has a row leaves two rows; reads then return the one with
    // the lowest "keyId".
    return db && Query(*db, kInsertSetting).bind(keyValue, profile, newvalue).run();
}

bool DeviceSQLite::updateConfigData(int64_t profile, const std::string& keyValue,
                                    const std::string& newvalue) {
    // Parameter order follows kUpdateSetting: value first, then profile and key.
    return db && Query(*db, kUpdateSetting).bind(newvalue, profile, keyValue).run();
}

bool DeviceSQLite::setConfigData(int64_t profile, const std::string& keyValue,
                                 const std::string& newvalue) {
    if (!db) {
        return false;
    }
    // The read and the write run in one transaction, so the update-or-insert decision matches what
    // gets written.
    Transaction tx(*db);
    if (!tx.ok()) {
        return false;
    }
    Query read(*db, kReadSetting);
    read.bind(profile, keyValue);
    const bool exists = read.next();
    if (!read.ok()) {
        return false;
    }
    // When rows exist, every matching row is updated; otherwise exactly one row is inserted.
    const bool stored = exists ? Query(*db, kUpdateSetting).bind(newvalue, profile, keyValue).run()
                               : Query(*db, kInsertSetting).bind(keyValue, profile, newvalue).run();
    return stored && tx.commit();
}

std::string DeviceSQLite::getConfigData(int64_t profile, const std::string& keyValue) {
    if (!db) {
        return {};
    }
    Query query(*db, kReadSetting);
    query.bind(profile, keyValue);
    // A missing row and a failed query both give "".
    return query.next() ? query.text(0) : std::string();
}

// ---- Lighting effects ----

bool DeviceSQLite::queryLightInfo(int64_t profile, int64_t mode, lightData& data) {
    if (!db) {
        return false;
    }
    // The lowest "lightId" row wins when a profile has several rows for one mode.
    Query query(*db, kReadEffect);
    query.bind(profile, mode);
    if (!query.next()) {
        return false;
    }
    data.lightId = query.int64(0);
    data.profId = query.int64(1);
    data.name = query.text(2);
    data.status = query.int64(3);
    // data[i] reads column 4 + i: data[0] gets "mode", data[1] "byte1", and so on; values outside
    // 0-255 are clamped.
    for (size_t i = 0; i < kLightDataSize; ++i) {
        data.data[i] = kvstore::clampByte(query.int64(kReadModeColumn + static_cast<int>(i)));
    }
    return true;
}

bool DeviceSQLite::modifyLightData(int64_t profile, int64_t mode, std::span<const uint8_t> data) {
    // Checked before any statement, so a short span never reads past its end.
    if (!db || data.size() < kLightDataSize) {
        return false;
    }
    Query update(*db, kUpdateEffect);
    // Binds data[1]..data[11] to parameters 1..11; data[0] is skipped.
    for (size_t i = 1; i <= kEffectParameterBytes; ++i) {
        update.bindAt(static_cast<int>(i), int64_t{data[i]});
    }
    // No matching row is not an error: run() succeeds and nothing changes.
    update.bindAt(kUpdateProfile, profile).bindAt(kUpdateMode, mode);
    return update.run();
}

bool DeviceSQLite::selectLightMode(int64_t profile, int64_t mode) {
    // Writes nothing for a mode with no row except clearing the profile's current selection.
    return db && markSelectedEffect(*db, profile, mode);
}

int64_t DeviceSQLite::getLightModeSelectIndex(int64_t profile) {
    if (!db) {
        return 0;
    }
    Query query(*db, kSelectedEffect);
    query.bind(profile, kStatusSelected);
    // 0 also comes back when no row is selected or the query fails, so it cannot be told apart
    // from effect 0.
    return query.next() ? kvstore::clampByte(query.int64(0)) : 0;
}
