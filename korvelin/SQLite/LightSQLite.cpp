// User lighting schemes ("t_userlight_data") and their key colours ("t_userlight_leddata").

#include <string>

#include "SQLite/DeviceSQLite.h"
#include "SQLite/SettingKeys.h"
#include "SQLite/SqliteDatabase.h"

using kvsql::Query;
using kvsql::Transaction;

namespace {

// New schemes start with these speed and brightness values. Changing them affects only schemes
// added later.
constexpr int64_t kNewSchemeSpeed = 15;
constexpr int64_t kNewSchemeBrightness = 15;
// A colour of 0 is not stored: addUserLightLEDData removes the key's colour and inserts nothing.
constexpr int64_t kBlack = 0;

constexpr const char* kInsertScheme =
    R"(INSERT INTO "t_userlight_data" ("profile", "name", "speed", "brightness") VALUES (?, ?, ?, ?))";
constexpr const char* kDeleteScheme = R"(DELETE FROM "t_userlight_data" WHERE "light_id" = ?)";
constexpr const char* kDeleteSchemeColours = R"(DELETE FROM "t_userlight_leddata" WHERE "light_id" = ?)";
// Every profile whose last chosen lighting was the scheme goes back to its effect.
constexpr const char* kForgetActiveScheme =
    R"(UPDATE "t_configdata" SET "value" = ? WHERE "key" = ? AND "value" = ?)";
constexpr const char* kReadSchemes =
    R"(SELECT "light_id", "profile", "name", "speed", "brightness" FROM "t_userlight_data" WHERE "profile" = ? ORDER BY "light_id")";
constexpr const char* kReadColours =
    R"(SELECT "ledId", "light_id", "keyvalue", "rgbvalue" FROM "t_userlight_leddata" WHERE "light_id" = ? ORDER BY "ledId")";
constexpr const char* kDeleteKeyColour =
    R"(DELETE FROM "t_userlight_leddata" WHERE "light_id" = ? AND "keyvalue" = ?)";
constexpr const char* kInsertKeyColour =
    R"(INSERT INTO "t_userlight_leddata" ("light_id", "keyvalue", "rgbvalue") VALUES (?, ?, ?))";

}  // namespace

int64_t DeviceSQLite::addUserLight(int64_t profile_id, const std::string& name) {
    if (!db ||
        !Query(*db, kInsertScheme).bind(profile_id, name, kNewSchemeSpeed, kNewSchemeBrightness).run()) {
        return 0;
    }
    // The new scheme's row id. 0 means there was no database or the insert failed.
    return db->lastInsertRowId();
}

bool DeviceSQLite::deleteUserLight(int64_t userlight_id) {
    if (!db) {
        return false;
    }
    Transaction tx(*db);
    // Deletes the scheme, deletes its key colours, and resets every profile whose active-light
    // setting holds the id as text, such as "12", to the effect setting. The calls short-circuit,
    // so if one step fails the later steps and the commit are skipped.
    return tx.ok() && Query(*db, kDeleteScheme).bind(userlight_id).run() &&
           Query(*db, kDeleteSchemeColours).bind(userlight_id).run() &&
           Query(*db, kForgetActiveScheme)
               .bind(setting::kActiveLightEffect, setting::kActiveLight, std::to_string(userlight_id))
               .run() &&
           tx.commit();
}

// Returns the size of dataArray after appending, including anything it held before, not the number
// of rows read. Without a database it returns the unchanged size.
int64_t DeviceSQLite::getUserLightData(int64_t profile_id, std::vector<UserLightData>& dataArray) {
    if (db) {
        std::vector<UserLightData> rows;
        Query query(*db, kReadSchemes);
        query.bind(profile_id);
        while (query.next()) {
            rows.push_back(UserLightData{query.int64(0), query.int64(1), query.text(2), query.int64(3),
                                         query.int64(4)});
        }
        if (query.ok()) {
            // Rows are gathered apart from dataArray, so a query that fails partway leaves
            // dataArray as it was.
            dataArray.insert(dataArray.end(), rows.begin(), rows.end());
        }
    }
    return static_cast<int64_t>(dataArray.size());
}

int64_t DeviceSQLite::getUserLightLEDData(int64_t userlight_id,
                                          std::vector<UserLightLEDData>& dataArray) {
    if (db) {
        std::vector<UserLightLEDData> rows;
        Query query(*db, kReadColours);
        query.bind(userlight_id);
        while (query.next()) {
            rows.push_back(
                UserLightLEDData{query.int64(0), query.int64(1), query.int64(2), query.int64(3)});
        }
        if (query.ok()) {
            dataArray.insert(dataArray.end(), rows.begin(), rows.end());
        }
    }
    return static_cast<int64_t>(dataArray.size());
}

bool DeviceSQLite::saveUserLightLEDData(std::span<const UserLightLEDData> colours) {
    if (!db) {
        return false;
    }
    // One transaction wraps all the per-key calls, each of which also opens its own.
    Transaction tx(*db);
    if (!tx.ok()) {
        return false;
    }
    for (const UserLightLEDData& colour : colours) {
        // Only a 0 result stops the loop. Key 0 and black colours return kNothingStored and the
        // loop goes on.
        if (addUserLightLEDData(colour) == 0) {
            return false;
        }
    }
    return tx.commit();
}

int64_t DeviceSQLite::addUserLightLEDData(const UserLightLEDData& data) {
    if (!db) {
        return 0;
    }
    // A key value of 0 is skipped without touching the database.
    if (data.key_value == 0) {
        return DeviceSQLite::kNothingStored;
    }
    Transaction tx(*db);
    // The delete comes first, so this path leaves at most one colour row for each key in a scheme.
    if (!tx.ok() || !Query(*db, kDeleteKeyColour).bind(data.userlight_id, data.key_value).run()) {
        return 0;
    }
    if (data.key_rgbvalue == kBlack) {
        return tx.commit() ? DeviceSQLite::kNothingStored : 0;
    }
    if (!Query(*db, kInsertKeyColour).bind(data.userlight_id, data.key_value, data.key_rgbvalue).run()) {
        return 0;
    }
    // The row id is read before commit, while it still refers to this insert.
    const int64_t ledId = db->lastInsertRowId();
    return tx.commit() ? ledId : 0;
}
