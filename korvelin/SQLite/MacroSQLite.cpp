// Key assignments ("t_keyprofile").

#include "SQLite/DeviceSQLite.h"
#include "SQLite/SqliteDatabase.h"

using kvsql::Query;
using kvsql::Transaction;

namespace {

// Deletes every row for this profile, layer and key, so duplicate rows are removed as well.
constexpr const char* kDeleteAssignment =
    R"(DELETE FROM "t_keyprofile" WHERE "profId" = ? AND "fnlayerId" = ? AND "keyvalue" = ?)";
constexpr const char* kInsertAssignment =
    R"(INSERT INTO "t_keyprofile" ("profId", "fnlayerId", "keyvalue", "macroType", "macroValue", "macro2Value", "macro3Value", "macroDesc") VALUES (?, ?, ?, ?, ?, ?, ?, ?))";
// If several rows match, the one with the lowest keyId is returned.
constexpr const char* kReadAssignment =
    R"(SELECT "keyId", "profId", "fnlayerId", "keyvalue", "macroType", "macroValue", "macro2Value", "macro3Value", "macroDesc" FROM "t_keyprofile" WHERE "profId" = ? AND "fnlayerId" = ? AND "keyvalue" = ? ORDER BY "keyId" LIMIT 1)";
constexpr const char* kReadLayer =
    R"(SELECT "keyId", "profId", "fnlayerId", "keyvalue", "macroType", "macroValue", "macro2Value", "macro3Value", "macroDesc" FROM "t_keyprofile" WHERE "profId" = ? AND "fnlayerId" = ? ORDER BY "keyId")";

// The field order must match the column lists of kReadAssignment and kReadLayer.
ProfileKey readAssignment(const Query& row) {
    ProfileKey key;
    key.keyId = row.int64(0);
    key.profId = row.int64(1);
    key.fnlayerId = row.int64(2);
    key.keyValue = row.int64(3);
    key.macroType = row.int64(4);
    key.macroValue = row.int64(5);
    key.macro2Value = row.int64(6);
    key.macro3Value = row.int64(7);
    key.macroDesc = row.text(8);
    return key;
}

}  // namespace

int64_t DeviceSQLite::addKeyProfile(const ProfileKey& data) {
    if (!db) {
        return 0;
    }
    // A key value of 0 is skipped without touching the database.
    if (data.keyValue == 0) {
        return kNothingStored;
    }
    // Replacing is one step: a failed insert keeps the previous assignment.
    Transaction tx(*db);
    if (!tx.ok()) {
        return 0;
    }
    // A failed delete does not stop the insert; a removal that failed is a failure.
    const bool removed =
        Query(*db, kDeleteAssignment).bind(data.profId, data.fnlayerId, data.keyValue).run();
    // A macroValue of 0 clears the key: only the delete runs, and the result depends on it.
    if (data.macroValue == 0) {
        return removed && tx.commit() ? kNothingStored : 0;
    }
    if (!Query(*db, kInsertAssignment)
             .bind(data.profId, data.fnlayerId, data.keyValue, data.macroType, data.macroValue,
                   data.macro2Value, data.macro3Value, data.macroDesc)
             .run()) {
        return 0;
    }
    // The row id is read before commit, while it still refers to this insert.
    const int64_t keyId = db->lastInsertRowId();
    return tx.commit() ? keyId : 0;
}

bool DeviceSQLite::saveKeyProfiles(std::span<const ProfileKey> records) {
    if (!db) {
        return false;
    }
    // One transaction wraps all the per-key calls. Only a 0 result stops the loop and skips the
    // commit.
    Transaction tx(*db);
    if (!tx.ok()) {
        return false;
    }
    for (const ProfileKey& record : records) {
        if (addKeyProfile(record) == 0) {
            return false;
        }
    }
    return tx.commit();
}

bool DeviceSQLite::queryKeyProfile(int64_t profile, int64_t fnlayer, int64_t keyValue,
                                   ProfileKey& data) {
    if (!db) {
        return false;
    }
    Query query(*db, kReadAssignment);
    query.bind(profile, fnlayer, keyValue);
    // Returns false both for no assignment and for a failed query, and leaves data unchanged.
    if (!query.next()) {
        return false;
    }
    data = readAssignment(query);
    return true;
}

bool DeviceSQLite::queryKeysProfile(int64_t profile, int64_t fnlayer,
                                    std::vector<ProfileKey>& dataArray) {
    if (!db) {
        return false;
    }
    std::vector<ProfileKey> rows;
    Query query(*db, kReadLayer);
    query.bind(profile, fnlayer);
    while (query.next()) {
        rows.push_back(readAssignment(query));
    }
    // On failure nothing is appended, so dataArray keeps only what it held before.
    if (!query.ok()) {
        return false;
    }
    dataArray.insert(dataArray.end(), rows.begin(), rows.end());
    return true;
}
