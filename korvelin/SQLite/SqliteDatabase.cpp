/*
 * Wraps an SQLite connection: a Database owns the handle and a map of prepared statements keyed by
 * SQL text, a Query borrows or prepares one statement, binds, steps and on destruction resets it
 * and hands it back, and a Transaction maps onto a named savepoint. Any failure in exec() or a
 * Query stores the connection's message and extended code in the Database, where lastError() and
 * lastErrorIsDamagedFile() read them later. Transactions share the connection's depth counter and,
 * when a change log is attached, cut it back on rollback.
 */
#include "SQLite/SqliteDatabase.h"

#include <sqlite3.h>

#include "SQLite/ChangeLog.h"

namespace kvsql {

namespace {

// All four use one savepoint name; SQLite releases or rolls back to the most recent savepoint of
// that name, so each nested Transaction addresses its own level.
constexpr const char* kSavepointBegin = "SAVEPOINT kv_transaction";
constexpr const char* kSavepointRelease = "RELEASE kv_transaction";
constexpr const char* kSavepointRollback = "ROLLBACK TO kv_transaction";
constexpr const char* kRollbackAll = "ROLLBACK";
// How long a statement waits for a lock another connection holds on the file before it fails
// as busy, in milliseconds. A store locked for longer than this at start-up is not opened.
constexpr int kLockWaitMs = 2000;

}  // namespace

void ConnectionCloser::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

void StatementFinalizer::operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }

// ---- Database ----

std::unique_ptr<Database> Database::open(const std::string& path, std::string& error) {
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The handle takes ownership before the result is checked, because sqlite3_open_v2 can hand
    // back a connection even when it fails, and that connection must still be closed.
    ConnectionHandle db(raw);
    if (rc != SQLITE_OK) {
        // A connection returned with the failure carries the detailed message; without one only
        // the text for the code is available.
        error = db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc);
        return nullptr;
    }
    // SQLite quietly falls back to read-only when the file cannot be written.
    if (sqlite3_db_readonly(db.get(), "main") != 0) {
        error = sqlite3_errstr(SQLITE_READONLY);
        return nullptr;
    }
    // Extended codes make errorCode_ hold values such as SQLITE_CORRUPT_INDEX rather than
    // SQLITE_CORRUPT, which is why lastErrorIsDamagedFile() masks them.
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), kLockWaitMs);
    return std::make_unique<Database>(OpenKey{}, std::move(db));
}

std::unique_ptr<Database> Database::openReadOnly(const std::string& path, std::string& error) {
    sqlite3* raw = nullptr;
    // No busy timeout is set here, so a lock held elsewhere makes a statement fail at once.
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    ConnectionHandle db(raw);
    if (rc != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc);
        return nullptr;
    }
    sqlite3_extended_result_codes(db.get(), 1);
    return std::make_unique<Database>(OpenKey{}, std::move(db));
}

Database::Database(OpenKey, ConnectionHandle db) : db_(std::move(db)) {}

// Finalizes every cached statement while the connection is still open.
Database::~Database() { cache_.clear(); }

bool Database::exec(const char* sql) {
    if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        recordError();
        return false;
    }
    return true;
}

void Database::execQuietly(const char* sql) { sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr); }

// Overwrites the previous error; execQuietly() never calls it, so a failed rollback leaves the
// earlier message in place.
void Database::recordError() {
    error_ = sqlite3_errmsg(db_.get());
    errorCode_ = sqlite3_extended_errcode(db_.get());
}

bool Database::lastErrorIsDamagedFile() const {
    // The low 8 bits of an extended code are its primary code: SQLITE_CORRUPT_INDEX is 779, and
    // 779 & 0xff is 11, SQLITE_CORRUPT.
    const int primary = errorCode_ & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

int64_t Database::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_.get()); }

// ---- Query ----

Query::Query(Database& db, const char* sql) : db_(db) {
    auto it = db.cache_.find(sql);
    if (it != db.cache_.end() && !it->second.inUse) {
        cached_ = &it->second;
        stmt_ = cached_->stmt.get();
        cached_->inUse = true;
        ok_ = true;
        return;
    }
    sqlite3_stmt* raw = nullptr;
    // Only SQL never seen before enters the cache, prepared as persistent; cached SQL still in use
    // (a Query nested in another's row loop) gets a private statement in own_, finalized with this
    // Query.
    const bool reuse = it == db.cache_.end();
    const unsigned flags = reuse ? SQLITE_PREPARE_PERSISTENT : 0;
    // On failure ok_ stays false, so every later bind, next() and run() does nothing and reports
    // failure.
    if (sqlite3_prepare_v3(db.db_.get(), sql, -1, flags, &raw, nullptr) != SQLITE_OK || raw == nullptr) {
        sqlite3_finalize(raw);
        db.recordError();
        return;
    }
    ok_ = true;
    if (reuse) {
        // Pointers to unordered_map elements survive rehashing, so cached_ stays valid while later
        // Queries insert new SQL.
        Database::CachedStatement& entry = db.cache_[sql];
        entry.stmt.reset(raw);
        entry.inUse = true;
        cached_ = &entry;
        stmt_ = raw;
    } else {
        own_.reset(raw);
        stmt_ = raw;
    }
}

Query::~Query() {
    if (stmt_ != nullptr) {
        // Returns the statement to its first row with no values bound, so the next Query borrowing
        // it starts clean.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    if (cached_ != nullptr) {
        cached_->inUse = false;
    }
}

void Query::bindInt64(int index, int64_t value) {
    if (ok_ && sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) {
        ok_ = false;
        db_.recordError();
    }
}

void Query::bindText(int index, std::string_view value) {
    if (ok_ && sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                                   SQLITE_UTF8) != SQLITE_OK) {
        ok_ = false;
        db_.recordError();
    }
}

bool Query::next() {
    if (!ok_ || done_) {
        return false;
    }
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    // After the end or an error every later call returns false without stepping again.
    done_ = true;
    if (rc != SQLITE_DONE) {
        ok_ = false;
        db_.recordError();
    }
    return false;
}

bool Query::run() {
    while (next()) {
    }
    return ok_;
}

int64_t Query::int64(int column) const { return sqlite3_column_int64(stmt_, column); }

bool Query::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::string Query::text(int column) const {
    // A NULL column yields a null pointer and reads as empty text; the length comes from
    // sqlite3_column_bytes, so embedded zero bytes are kept.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (data == nullptr) {
        return {};
    }
    return std::string(data, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

// ---- Transaction ----

Transaction::Transaction(Database& db) : db_(db) {
    // Only savepoints that opened count in the depth; when this one fails open_ stays false and
    // the destructor does nothing.
    open_ = db_.exec(kSavepointBegin);
    if (open_) {
        ++db_.transactionDepth_;
        if (db_.changeLog_ != nullptr) {
            logMark_ = db_.changeLog_->mark();
        }
    }
}

Transaction::~Transaction() {
    if (open_) {
        rollback();
    }
}

bool Transaction::commit() {
    if (!open_) {
        return false;
    }
    if (!db_.exec(kSavepointRelease)) {
        // Undone by the destructor, so the caller can still read the error.
        return false;
    }
    open_ = false;
    --db_.transactionDepth_;
    return true;
}

void Transaction::rollback() {
    // Fails harmlessly when SQLite has already undone the whole transaction after an I/O error.
    db_.execQuietly(kSavepointRollback);
    db_.execQuietly(kSavepointRelease);
    open_ = false;
    --db_.transactionDepth_;
    // When no Transaction remains open but the connection is still not in autocommit mode, a plain
    // ROLLBACK ends whatever transaction is left.
    if (db_.transactionDepth_ == 0 && sqlite3_get_autocommit(db_.handle()) == 0) {
        db_.execQuietly(kRollbackAll);
    }
    if (db_.changeLog_ != nullptr) {
        // Drops the entries written after the transaction opened, so the log names only rows that
        // still exist.
        db_.changeLog_->dropAfter(logMark_);
    }
}

}  // namespace kvsql
