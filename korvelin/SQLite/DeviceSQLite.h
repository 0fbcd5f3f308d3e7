#pragma once

// The configuration store: one SQLite database file per user holding profiles, key
// assignments, settings, lighting effects, user lighting schemes and macros.
//
// Results: no operation throws. Every operation first checks the connection; without one it
// reads and writes nothing and returns its failure result (false, 0, an empty text, or the
// unchanged element count of an appended-to list). Statement errors are turned into the same
// failure results. Diagnostic lines go to the standard output.
//
// The methods are implemented by concern: DeviceSQLite.cpp (connection, schema, factory
// contents, profiles, settings, lighting effects), MacroSQLite.cpp (key assignments),
// LightSQLite.cpp (user lighting schemes), MacroMngSQLite.cpp (macros), DownloadRecordSQLite.cpp
// (unfinished downloads).
//
// Not thread-safe: one thread uses a store object.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "SQLite/DownloadRecord.h"
#include "SQLite/StoreRecords.h"

namespace kvsql {
class ChangeLog;
class Database;
}  // namespace kvsql

class DeviceSQLite {
public:
    // The factory "language" value when none is given: English.
    static constexpr const char* kFactoryLanguage = "1033";
    // Result of addKeyProfile and addUserLightLEDData when they succeed without inserting a row
    // (nothing to store, or the key's row removed); 0 means the write failed.
    static constexpr int64_t kNothingStored = -1;

    // Opens (creating when needed) the file `device` in the store directory
    // (see SQLite/StoreLocation.h), creates missing tables and the factory contents.
    // Never fails outwardly: on error it prints "init: connect fail <reason>" and the object
    // has no connection. A file that is not a SQLite database, that holds tables of another
    // application, that is damaged or that cannot be written is left untouched. A file locked
    // by another connection is waited for up to 2 s; locked for longer, it is not opened.
    // `factoryLanguage` is the "language" value of the factory contents, also after a restore
    // of the factory settings ("1033", "2052" or "1028").
    explicit DeviceSQLite(const std::string& device, std::string factoryLanguage = kFactoryLanguage);
    ~DeviceSQLite();
    DeviceSQLite(const DeviceSQLite&) = delete;
    DeviceSQLite& operator=(const DeviceSQLite&) = delete;

    // The value of setting `keyValue` of `profile` in the existing store file `device` (as the
    // constructor places it), read without creating, changing or waiting for the file; nullopt
    // when there is no such file, it cannot be read or has no such row.
    static std::optional<std::string> peekConfigData(const std::string& device, int64_t profile,
                                                     const std::string& keyValue);

    // True while the store holds an open connection.
    bool isOpen() const;
    // Full path of the database file ("" when the store directory could not be determined).
    const std::string& filePath() const { return path_; }
    // True when the store has no connection because its file is not a SQLite database, is
    // damaged, or holds another application's tables; false when it is open or could not be
    // opened for another reason (no directory, no permission, busy or locked, ...).
    bool unusableFile() const { return unusableFile_; }

    // Removes nine of the ten tables (all but "t_triggerkey"); first failing statement ends it.
    // Prints "dropTable  success" or "dropTable table failed <error>". True on success.
    [[nodiscard]] bool dropTable();

    // Returns the whole store to its factory contents in one all-or-nothing step: the nine
    // tables of dropTable() are removed, the tables are created again and the first profile and
    // the global settings written. On failure nothing has changed. Prints
    // "restoreFactory  success" or "restoreFactory  fail <error>".
    [[nodiscard]] bool restoreFactory();

    // Runs `steps` as one all-or-nothing step: what they write is kept only when they return
    // true and it can be committed, else all of it is undone. The store's own all-or-nothing
    // operations nest inside it. False when undone or without a connection.
    [[nodiscard]] bool runAllOrNothing(const std::function<bool()>& steps);

    // The rows the edits write, for taking back and writing again (SQLite/ChangeLog.h); null
    // without a connection. It leaves out the program's own bookkeeping: the settings rows of
    // the selected profile, the unfinished downloads and the interface language.
    kvsql::ChangeLog* changeLog() const { return changes_.get(); }

    // ---- Factory contents and reset ----
    // Fills an empty "t_profile" and an empty "t_configdata" (first profile, global settings).
    // False when a row could not be written.
    [[nodiscard]] bool initDBdata(int64_t profile);
    // Ensures `profile` has its 21 lighting rows (and its per-profile settings rows); all or
    // nothing. True when the rows existed or were written.
    [[nodiscard]] bool writeLightProfile(int64_t profile);
    // Appends the fifteen per-profile settings rows of `profile`; all or nothing. True when
    // they were written.
    [[nodiscard]] bool writeConfigInfo(int64_t profile);
    // Removes the profile's key assignments and settings, keeps profile 1's global settings
    // (language and selected profile kept, the others factory values), selects effect 3, writes
    // the per-profile settings again; all or nothing. Prints "resetProfile  fail <error>" and
    // returns false on failure.
    [[nodiscard]] bool resetProfile(int64_t profile);

    // ---- Profiles ----
    // New profile's "profId", 0 on failure.
    [[nodiscard]] int64_t addProfile(const std::string& profile_name);
    // Deletes the profile with its key assignments, lighting rows and per-profile settings rows
    // (the fifteen factory ones and "activelight"; never profile 1's global settings); all or
    // nothing. True also when no row matched.
    [[nodiscard]] bool deleteProfile(int64_t profile);
    [[nodiscard]] bool updateProfileName(int64_t profile, const std::string& profile_name);
    // Appends every profile in table order; true when the query ran.
    [[nodiscard]] bool queryProfileList(std::vector<ProfileData>& dataArray);

    // ---- Key assignments (MacroSQLite.cpp) ----
    // Replaces the assignment of (profId, fnlayerId, keyValue). Returns the new "keyId";
    // kNothingStored when keyValue is 0 (nothing changed) or macroValue is 0 (assignment
    // removed); 0 on failure or without a connection (nothing changed).
    [[nodiscard]] int64_t addKeyProfile(const ProfileKey& data);
    // Replaces several assignments as addKeyProfile does, in order, in one all-or-nothing
    // step. False on failure (nothing changed).
    [[nodiscard]] bool saveKeyProfiles(std::span<const ProfileKey> records);
    // Reads the assignment into `data`; false (data unchanged) when there is none.
    [[nodiscard]] bool queryKeyProfile(int64_t profile, int64_t fnlayer, int64_t keyValue,
                                       ProfileKey& data);
    // Appends every assignment of the profile and layer in table order; true when the query ran.
    [[nodiscard]] bool queryKeysProfile(int64_t profile, int64_t fnlayer,
                                        std::vector<ProfileKey>& dataArray);

    // ---- Settings ----
    // Inserts a settings row without looking for an existing one.
    [[nodiscard]] bool writeConfigData(int64_t profile, const std::string& keyValue,
                                       const std::string& newvalue);
    // Sets the value of every matching row; true also when no row matched (nothing stored).
    [[nodiscard]] bool updateConfigData(int64_t profile, const std::string& keyValue,
                                        const std::string& newvalue);
    // Stores the value in one all-or-nothing step: updates the profile's rows of the key, or
    // inserts one when there is none. False on failure.
    [[nodiscard]] bool setConfigData(int64_t profile, const std::string& keyValue,
                                     const std::string& newvalue);
    // Value of the first matching row; "" when there is none.
    std::string getConfigData(int64_t profile, const std::string& keyValue);

    // ---- Lighting effects ----
    // Reads the effect row of (profile, mode); false (data unchanged) when there is none.
    // Byte values outside 0-255 in the file read clamped to 0-255.
    [[nodiscard]] bool queryLightInfo(int64_t profile, int64_t mode, lightData& data);
    // Sets "byte1".."byte11" from data[1..11]; data[0] is not used. False when data holds
    // fewer than 12 bytes or on failure; true also when no row matched.
    [[nodiscard]] bool modifyLightData(int64_t profile, int64_t mode, std::span<const uint8_t> data);
    // Marks `mode` as the profile's selected effect (status 1, all others 0).
    [[nodiscard]] bool selectLightMode(int64_t profile, int64_t mode);
    // Selected effect of the profile; 0 when there is none.
    int64_t getLightModeSelectIndex(int64_t profile);

    // ---- User lighting schemes (LightSQLite.cpp) ----
    // New scheme (speed and brightness 15); its "light_id", 0 on failure.
    [[nodiscard]] int64_t addUserLight(int64_t profile_id, const std::string& name);
    // Deletes the scheme and its key colours, and sets every profile's "activelight" that names
    // it back to the effect; all or nothing.
    [[nodiscard]] bool deleteUserLight(int64_t userlight_id);
    // Appends the profile's schemes in table order; returns dataArray's size.
    int64_t getUserLightData(int64_t profile_id, std::vector<UserLightData>& dataArray);
    // Appends the scheme's key colours in table order; returns dataArray's size.
    int64_t getUserLightLEDData(int64_t userlight_id, std::vector<UserLightLEDData>& dataArray);
    // Stores one key colour of a scheme, replacing the key's previous colour. Returns the new
    // "ledId"; kNothingStored when key_value is 0 (nothing done) or the colour is black (key's
    // row removed); 0 on failure or without a connection.
    [[nodiscard]] int64_t addUserLightLEDData(const UserLightLEDData& data);
    // Stores several key colours as addUserLightLEDData does, in one all-or-nothing step.
    // False on failure (nothing changed).
    [[nodiscard]] bool saveUserLightLEDData(std::span<const UserLightLEDData> colours);

    // ---- Macros (MacroMngSQLite.cpp) ----
    // Appends every macro in table order; returns dataArray's size.
    int64_t queryAllMacroData(std::vector<MacroInfo>& dataArray);
    // Reads the macro into `info`; false (info unchanged) when there is none.
    [[nodiscard]] bool queryMacroInfo(int64_t macorId, MacroInfo& info);
    // New macro (play_times 1, delay_type 0, delay_time 0); its "macro_id", 0 on failure.
    [[nodiscard]] int64_t addMacroProfile(const std::string& macro_name);
    // Renames the macro and gives the key assignments that play it (macroType 4 with
    // macroValue = the macro) the new name as their shown text; all or nothing.
    [[nodiscard]] bool updateMacroProfileName(int64_t macorId, const std::string& macro_name);
    // Sets play_times, delay_type and delay_time of info.macroId (not the name).
    [[nodiscard]] bool modifyMacroInfo(const MacroInfo& info);
    // Deletes the macro, its events and the key assignments that play it (macroType 4 with
    // macroValue = the macro); all or nothing.
    [[nodiscard]] bool deleteMacroProfile(int64_t macorId);
    // Every macro in table order, each with its events in play order (by "record_index", equal
    // indexes in table order), read at once. False, with `macros` unchanged, on failure.
    [[nodiscard]] bool queryMacroEventLists(std::vector<MacroEventList>& macros);
    // Appends the macro's events in table order; returns dataArray's size.
    int64_t queryMacroRecord(int64_t macorId, std::vector<RecordInfo>& dataArray);
    // Inserts one event (recordId not used); the new "record_id", 0 on failure.
    [[nodiscard]] int64_t addMacroRecord(const RecordInfo& info);
    // Deletes every event of the macro.
    [[nodiscard]] bool deleteMacroRecord(int64_t macorId);
    // Number of events of all macros together; 0 on failure.
    int64_t getRecordCount();
    // Saves an edited event list as one all-or-nothing step: deletes the macro's events,
    // inserts `events` in order (macro_id = info.macroId, record_index = position; their
    // recordId, macroId and recordIndex are not used), then modifyMacroInfo(info).
    [[nodiscard]] bool saveMacroRecords(const MacroInfo& info, const std::vector<RecordInfo>& events);

    // ---- Unfinished downloads (DownloadRecordSQLite.cpp) ----
    // Kept as profile 1's setting "unfinished_downloads" in the form of SQLite/DownloadRecord.h.
    // The records, oldest first; empty when there are none or without a connection.
    std::vector<DownloadRecord> queryUnfinishedDownloads();
    // Records `record` as the newest, in place of one for the same image; all or nothing.
    [[nodiscard]] bool recordDownloadStarted(const DownloadRecord& record);
    // Clears the record for the same image as `record`; true also when there was none.
    [[nodiscard]] bool recordDownloadFinished(const DownloadRecord& record);
    // Clears the records for the images of `finished`, then records each of `started` as the
    // newest in place of one for the same image, all in one write (none when nothing changes);
    // all or nothing. Inside runAllOrNothing it is kept or undone with the enclosing step.
    [[nodiscard]] bool recordDownloads(std::span<const DownloadRecord> finished,
                                       std::span<const DownloadRecord> started);

private:
    // Creates the ten tables when missing and the factory contents of a new database.
    void createTable();

    std::string path_;
    std::string factoryLanguage_;
    bool unusableFile_ = false;
    std::unique_ptr<kvsql::Database> db;         // empty without a connection
    std::unique_ptr<kvsql::ChangeLog> changes_;  // made with the connection, ends before it
};
