// Macros ("t_macro_data") and their events ("t_macrorecord").

#include "SQLite/DeviceSQLite.h"
#include "SQLite/SqliteDatabase.h"

using kvsql::Query;
using kvsql::Transaction;

namespace {

// Defaults for a new macro. modifyMacroInfo or saveMacroRecords replace them later.
constexpr int64_t kNewMacroPlayTimes = 1;
constexpr int64_t kNewMacroDelayType = 0;
constexpr int64_t kNewMacroDelayTime = 0;
// Key rows of this type are matched on their macroValue to rename or delete the keys that play a
// macro.
constexpr int64_t kMacroAssignment = 4;  // "macroType" of a key that plays a macro

constexpr const char* kReadMacros =
    R"(SELECT "macro_id", "play_times", "delay_type", "delay_time", "macro_name" FROM "t_macro_data" ORDER BY "macro_id")";
constexpr const char* kReadMacro =
    R"(SELECT "macro_id", "play_times", "delay_type", "delay_time", "macro_name" FROM "t_macro_data" WHERE "macro_id" = ?)";
constexpr const char* kInsertMacro =
    R"(INSERT INTO "t_macro_data" ("play_times", "delay_type", "delay_time", "macro_name") VALUES (?, ?, ?, ?))";
constexpr const char* kRenameMacro =
    R"(UPDATE "t_macro_data" SET "macro_name" = ? WHERE "macro_id" = ?)";
constexpr const char* kRenameMacroKeys =
    R"(UPDATE "t_keyprofile" SET "macroDesc" = ? WHERE "macroType" = ? AND "macroValue" = ?)";
constexpr const char* kUpdateMacro =
    R"(UPDATE "t_macro_data" SET "play_times" = ?, "delay_type" = ?, "delay_time" = ? WHERE "macro_id" = ?)";
constexpr const char* kDeleteMacro = R"(DELETE FROM "t_macro_data" WHERE "macro_id" = ?)";
constexpr const char* kDeleteMacroKeys =
    R"(DELETE FROM "t_keyprofile" WHERE "macroType" = ? AND "macroValue" = ?)";
constexpr const char* kReadEvents =
    R"(SELECT "record_id", "macro_id", "record_type", "record_index", "record_value", "record_desc" FROM "t_macrorecord" WHERE "macro_id" = ? ORDER BY "record_id")";
// Macros without events come as one row with NULL event columns.
constexpr const char* kReadEventLists =
    R"(SELECT m."macro_id", r."record_type", r."record_value" FROM "t_macro_data" AS m LEFT JOIN "t_macrorecord" AS r ON r."macro_id" = m."macro_id" ORDER BY m."macro_id", r."record_index", r."record_id")";
constexpr const char* kInsertEvent =
    R"(INSERT INTO "t_macrorecord" ("macro_id", "record_type", "record_index", "record_desc", "record_value") VALUES (?, ?, ?, ?, ?))";
constexpr const char* kDeleteEvents = R"(DELETE FROM "t_macrorecord" WHERE "macro_id" = ?)";
// Counts the events of all macros together, not of one macro.
constexpr const char* kCountEvents = R"(SELECT count(*) FROM "t_macrorecord")";

// The column order must match the select lists of kReadMacros and kReadMacro.
MacroInfo readMacro(const Query& row) {
    return MacroInfo{row.int64(0), row.int64(1), row.int64(2), row.int64(3), row.text(4)};
}

// The index is passed apart from info, so saveMacroRecords can number events in order while
// addMacroRecord keeps the caller's recordIndex.
bool insertEvent(kvsql::Database& db, const RecordInfo& info, int64_t index) {
    return Query(db, kInsertEvent)
        .bind(info.macroId, info.recordType, index, info.recordDesc, info.recordValue)
        .run();
}

bool updateMacro(kvsql::Database& db, const MacroInfo& info) {
    return Query(db, kUpdateMacro)
        .bind(info.playTimes, info.delayType, info.delayTime, info.macroId)
        .run();
}

}  // namespace

// Appends, and only when the query succeeds. The return is the total size of dataArray, including
// anything it held before.
int64_t DeviceSQLite::queryAllMacroData(std::vector<MacroInfo>& dataArray) {
    if (db) {
        std::vector<MacroInfo> rows;
        Query query(*db, kReadMacros);
        while (query.next()) {
            rows.push_back(readMacro(query));
        }
        if (query.ok()) {
            dataArray.insert(dataArray.end(), rows.begin(), rows.end());
        }
    }
    return static_cast<int64_t>(dataArray.size());
}

// Relies on the query's ORDER BY macro_id: a new list starts whenever the id changes. Example:
// rows (1,a), (1,b), (2,NULL) give macro 1 with two events and macro 2 with none.
bool DeviceSQLite::queryMacroEventLists(std::vector<MacroEventList>& macros) {
    if (!db) {
        return false;
    }
    std::vector<MacroEventList> lists;
    Query query(*db, kReadEventLists);
    while (query.next()) {
        const int64_t id = query.int64(0);
        if (lists.empty() || lists.back().macroId != id) {
            lists.push_back({id, {}});
        }
        // A macro without events comes with NULL event columns and keeps an empty list.
        if (!query.isNull(1)) {
            lists.back().events.push_back({query.int64(1), query.int64(2)});
        }
    }
    if (!query.ok()) {
        return false;
    }
    // Replaces the caller's vector instead of appending to it, and leaves it untouched on failure.
    macros = std::move(lists);
    return true;
}

bool DeviceSQLite::queryMacroInfo(int64_t macorId, MacroInfo& info) {
    if (!db) {
        return false;
    }
    Query query(*db, kReadMacro);
    query.bind(macorId);
    // Returns false both for an unknown id and for a failed query.
    if (!query.next()) {
        return false;
    }
    info = readMacro(query);
    return true;
}

int64_t DeviceSQLite::addMacroProfile(const std::string& macro_name) {
    if (!db || !Query(*db, kInsertMacro)
                    .bind(kNewMacroPlayTimes, kNewMacroDelayType, kNewMacroDelayTime, macro_name)
                    .run()) {
        return 0;
    }
    return db->lastInsertRowId();
}

bool DeviceSQLite::updateMacroProfileName(int64_t macorId, const std::string& macro_name) {
    if (!db) {
        return false;
    }
    Transaction tx(*db);
    // The macro and the description of every key that plays it are renamed in one transaction.
    return tx.ok() && Query(*db, kRenameMacro).bind(macro_name, macorId).run() &&
           Query(*db, kRenameMacroKeys).bind(macro_name, kMacroAssignment, macorId).run() && tx.commit();
}

// Writes play times and delay settings only. It leaves the name and the events unchanged and opens
// no transaction.
bool DeviceSQLite::modifyMacroInfo(const MacroInfo& info) { return db && updateMacro(*db, info); }

bool DeviceSQLite::deleteMacroProfile(int64_t macorId) {
    if (!db) {
        return false;
    }
    Transaction tx(*db);
    // Removes the macro, its events and every key assignment that plays it. The calls
    // short-circuit, so a failure skips the later steps and the commit.
    return tx.ok() && Query(*db, kDeleteMacro).bind(macorId).run() &&
           Query(*db, kDeleteEvents).bind(macorId).run() &&
           Query(*db, kDeleteMacroKeys).bind(kMacroAssignment, macorId).run() && tx.commit();
}

int64_t DeviceSQLite::queryMacroRecord(int64_t macorId, std::vector<RecordInfo>& dataArray) {
    if (db) {
        std::vector<RecordInfo> rows;
        Query query(*db, kReadEvents);
        query.bind(macorId);
        while (query.next()) {
            rows.push_back(RecordInfo{query.int64(0), query.int64(1), query.int64(2), query.int64(3),
                                      query.int64(4), query.text(5)});
        }
        if (query.ok()) {
            dataArray.insert(dataArray.end(), rows.begin(), rows.end());
        }
    }
    return static_cast<int64_t>(dataArray.size());
}

int64_t DeviceSQLite::addMacroRecord(const RecordInfo& info) {
    if (!db || !insertEvent(*db, info, info.recordIndex)) {
        return 0;
    }
    return db->lastInsertRowId();
}

bool DeviceSQLite::deleteMacroRecord(int64_t macorId) {
    // Removes all events of the macro but keeps the macro row.
    return db && Query(*db, kDeleteEvents).bind(macorId).run();
}

int64_t DeviceSQLite::getRecordCount() {
    if (!db) {
        return 0;
    }
    Query query(*db, kCountEvents);
    // 0 is returned both for no events and for a failed query.
    return query.next() ? query.int64(0) : 0;
}

bool DeviceSQLite::saveMacroRecords(const MacroInfo& info, const std::vector<RecordInfo>& events) {
    if (!db) {
        return false;
    }
    Transaction tx(*db);
    // The old events are deleted, then the given events are inserted with indexes 0, 1, 2… in
    // vector order. Each event's macroId is overwritten with info.macroId.
    if (!tx.ok() || !Query(*db, kDeleteEvents).bind(info.macroId).run()) {
        return false;
    }
    int64_t index = 0;
    for (RecordInfo event : events) {
        event.macroId = info.macroId;
        if (!insertEvent(*db, event, index++)) {
            return false;
        }
    }
    // Play times and delay settings are updated in the same transaction. The name is not changed.
    return updateMacro(*db, info) && tx.commit();
}
