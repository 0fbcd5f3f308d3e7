#pragma once

// Makes chosen statements fail on SQLite connections without touching the code under test:
// an authorizer, installed on every connection opened after install(), refuses one action on
// one table (SQLITE_CREATE_TABLE, SQLITE_INSERT, SQLITE_DROP_TABLE, ... with the table's name)
// while a denial is set, so that statement fails with "not authorized" when it is prepared.
// Tests of one process only; not thread-safe.

#include <sqlite3.h>

#include <string>

namespace storetest {

class SqlDenial {
public:
    // Installs the authorizer on the connections opened from now on (idempotent).
    static void install() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&attach)); }
    static void deny(int action, const std::string& table) {
        action_ = action;
        table_ = table;
    }
    static void allowAll() { action_ = kNone; }

    // Sets a denial for the scope of one test step.
    class Scope {
    public:
        Scope(int action, const std::string& table) { deny(action, table); }
        ~Scope() { allowAll(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

private:
    static constexpr int kNone = -1;

    static int attach(sqlite3* db, char**, const sqlite3_api_routines*) {
        sqlite3_set_authorizer(db, &authorize, nullptr);
        return SQLITE_OK;
    }
    static int authorize(void*, int action, const char* first, const char*, const char*, const char*) {
        return action == action_ && first != nullptr && table_ == first ? SQLITE_DENY : SQLITE_OK;
    }

    static inline int action_ = kNone;
    static inline std::string table_;
};

}  // namespace storetest
