#pragma once

// Thin RAII layer over the SQLite C API used by the configuration store: an owned connection
// with a cache of prepared statements, a scoped query that binds values and resets its
// statement, and a nestable all-or-nothing transaction.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace kvsql {

class ChangeLog;

struct ConnectionCloser {
    void operator()(sqlite3* db) const;
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* stmt) const;
};
using ConnectionHandle = std::unique_ptr<sqlite3, ConnectionCloser>;
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

class Database {
    struct OpenKey {
        explicit OpenKey() = default;
    };

public:
    // Opens `path` read-write, creating it when missing. Returns null and sets `error` when
    // the file cannot be opened or could only be opened read-only. Every statement on the
    // connection waits up to 2 s for a lock held elsewhere before it fails as busy.
    [[nodiscard]] static std::unique_ptr<Database> open(const std::string& path, std::string& error);
    // Opens the existing file `path` for reading only, without waiting for locks. Returns null
    // and sets `error` when it cannot be opened.
    [[nodiscard]] static std::unique_ptr<Database> openReadOnly(const std::string& path,
                                                                std::string& error);

    // Built by open() only.
    Database(OpenKey, ConnectionHandle db);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs SQL without parameters (may hold several statements); true on success.
    [[nodiscard]] bool exec(const char* sql);
    // Description of the most recent failure of exec() or of a Query on this connection
    // (undoing a transaction does not replace it).
    const std::string& lastError() const { return error_; }
    // True when that failure says the file is not a database or is damaged (as opposed to
    // being busy, locked, unreadable or out of space).
    bool lastErrorIsDamagedFile() const;
    int64_t lastInsertRowId() const;
    sqlite3* handle() const { return db_.get(); }

private:
    friend class ChangeLog;
    friend class Query;
    friend class Transaction;

    struct CachedStatement {
        StatementHandle stmt;
        bool inUse = false;
    };

    // Runs SQL whose failure is expected and not worth reporting.
    void execQuietly(const char* sql);
    void recordError();

    ConnectionHandle db_;
    // Prepared statements by SQL text; destroyed before the connection closes.
    std::unordered_map<std::string, CachedStatement> cache_;
    int transactionDepth_ = 0;
    // Records the rows written, when there is one (ChangeLog sets it).
    ChangeLog* changeLog_ = nullptr;
    std::string error_;
    int errorCode_ = 0;
};

// One execution of one statement. The statement is prepared once per connection and reused;
// a statement already in use by an enclosing Query is prepared afresh for this one.
// Binding or stepping errors make the query failed; results then read as failure.
class Query {
public:
    Query(Database& db, const char* sql);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Binds the values to parameters 1..n in order.
    template <typename... Values>
    Query& bind(const Values&... values) {
        int index = 0;
        (bindOne(++index, values), ...);
        return *this;
    }

    // Binds one value to parameter `index` (from 1).
    template <typename Value>
    Query& bindAt(int index, const Value& value) {
        bindOne(index, value);
        return *this;
    }

    // Steps to the next row: true on a row, false at the end or on an error.
    bool next();
    // Steps until the statement is done; true when it finished without an error.
    [[nodiscard]] bool run();
    // True when no error happened so far.
    bool ok() const { return ok_; }

    int64_t int64(int column) const;
    // True when the column of the current row holds NULL.
    bool isNull(int column) const;
    std::string text(int column) const;

private:
    template <std::integral T>
    void bindOne(int index, T value) {
        bindInt64(index, static_cast<int64_t>(value));
    }
    void bindOne(int index, std::string_view value) { bindText(index, value); }
    void bindOne(int index, const std::string& value) { bindText(index, value); }
    void bindOne(int index, const char* value) { bindText(index, value); }
    void bindInt64(int index, int64_t value);
    void bindText(int index, std::string_view value);

    Database& db_;
    sqlite3_stmt* stmt_ = nullptr;
    Database::CachedStatement* cached_ = nullptr;
    StatementHandle own_;
    bool ok_ = false;
    bool done_ = false;
};

// All-or-nothing scope: every change made while it is open is undone unless commit()
// succeeds. Transactions nest (savepoints).
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // True when the transaction was opened.
    bool ok() const { return open_; }
    // Keeps the changes; false when they could not be kept (they are undone when the
    // transaction goes out of scope).
    [[nodiscard]] bool commit();

private:
    void rollback();

    Database& db_;
    bool open_ = false;
    // Where the connection's change log stood when the transaction opened.
    std::size_t logMark_ = 0;
};

}  // namespace kvsql
