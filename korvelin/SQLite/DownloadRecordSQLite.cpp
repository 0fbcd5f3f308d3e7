// Unfinished downloads, kept as one settings row of profile 1 ("t_configdata").

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "SQLite/DeviceSQLite.h"
#include "SQLite/SettingKeys.h"
#include "SQLite/SqliteDatabase.h"

using kvsql::Query;
using kvsql::Transaction;

namespace {

// The record row is found by this profile and key pair; no other column identifies it.
constexpr int64_t kRecordProfile = setting::kSettingsProfile;
constexpr const char* kRecordKey = setting::kUnfinishedDownloads;

constexpr const char* kReadRecords =
    R"(SELECT "value" FROM "t_configdata" WHERE "profId" = ? AND "key" = ? ORDER BY "keyId" LIMIT 1)";
constexpr const char* kUpdateRecords =
    R"(UPDATE "t_configdata" SET "value" = ? WHERE "profId" = ? AND "key" = ?)";
constexpr const char* kInsertRecords =
    R"(INSERT INTO "t_configdata" ("key", "profId", "value") VALUES (?, ?, ?))";
constexpr const char* kDeleteRecords = R"(DELETE FROM "t_configdata" WHERE "profId" = ? AND "key" = ?)";

// The stored text, or nothing when the row is missing; false when the query failed.
bool readRecordText(kvsql::Database& db, std::optional<std::string>& text) {
    Query query(db, kReadRecords);
    query.bind(kRecordProfile, kRecordKey);
    text = query.next() ? std::optional(query.text(0)) : std::nullopt;
    // query.next() is false both for a missing row and for an error; query.ok() is what tells them
    // apart.
    return query.ok();
}

// Replaces the records with what `change` makes of them, in one step; nothing is written when
// they stay the same. No records, no row: a store whose downloads all went through holds none.
template <typename Change>
bool changeRecords(kvsql::Database& db, Change change) {
    // The read, the change and the write share one transaction, so no other write can come between
    // them.
    Transaction tx(db);
    std::optional<std::string> stored;
    if (!tx.ok() || !readRecordText(db, stored)) {
        return false;
    }
    // A missing row reads as an empty list. Items the parser drops or merges change the text, so
    // the row is rewritten in its cleaned form even when `change` does nothing.
    std::vector<DownloadRecord> records = parseDownloadRecords(stored.value_or(std::string()));
    change(records);
    const std::string text = formatDownloadRecords(records);
    // The first test holds only when a row exists with exactly this text; the second covers no row
    // and nothing to store.
    if (stored == text || (!stored && records.empty())) {
        return true;
    }
    bool written = false;
    if (records.empty()) {
        written = Query(db, kDeleteRecords).bind(kRecordProfile, kRecordKey).run();
    } else if (stored) {
        written = Query(db, kUpdateRecords).bind(text, kRecordProfile, kRecordKey).run();
    } else {
        written = Query(db, kInsertRecords).bind(kRecordKey, kRecordProfile, text).run();
    }
    return written && tx.commit();
}

}  // namespace

std::vector<DownloadRecord> DeviceSQLite::queryUnfinishedDownloads() {
    std::optional<std::string> stored;
    // A missing database, a failed read and a missing row all give an empty list, so callers
    // cannot tell failure from no records.
    if (!db || !readRecordText(*db, stored) || !stored) {
        return {};
    }
    return parseDownloadRecords(*stored);
}

bool DeviceSQLite::recordDownloadStarted(const DownloadRecord& record) {
    return recordDownloads({}, std::span(&record, 1));
}

bool DeviceSQLite::recordDownloadFinished(const DownloadRecord& record) {
    return recordDownloads(std::span(&record, 1), {});
}

bool DeviceSQLite::recordDownloads(std::span<const DownloadRecord> finished,
                                   std::span<const DownloadRecord> started) {
    // Finished records are cleared first, then each started record replaces any record for the
    // same image and goes to the end. Example: with 5:1 recorded, starting 5:3 leaves only 5:3.
    return db && changeRecords(*db, [&](std::vector<DownloadRecord>& records) {
               const auto clear = [&](const DownloadRecord& image) {
                   std::erase_if(records,
                                 [&](const DownloadRecord& r) { return sameKeyboardImage(r, image); });
               };
               for (const DownloadRecord& record : finished) {
                   clear(record);
               }
               for (const DownloadRecord& record : started) {
                   clear(record);
                   records.push_back(record);
               }
           });
}
