#pragma once

// The rows one connection writes, whole row before and after, in the order written, and their
// replay: forward (write them again) or backward (undo them), in one transaction. What an
// all-or-nothing Transaction undoes leaves the log with it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace kvsql {

class Database;

// One column value as SQLite holds it.
struct Value {
    enum class Type { null, integer, real, text, blob };
    Type type = Type::null;
    std::int64_t integer = 0;
    double real = 0;
    std::string bytes;  // text (UTF-8) or blob

    bool operator==(const Value&) const = default;
};

// One row inserted, updated or deleted in a table of the main database.
struct RowChange {
    enum class Kind { insert, update, remove };
    Kind kind = Kind::insert;
    std::string table;
    std::int64_t rowidBefore = 0;  // update, remove
    std::int64_t rowidAfter = 0;   // insert, update
    std::vector<Value> before;     // update, remove: every column in table order
    std::vector<Value> after;      // insert, update
    // The table's column names in order.
    std::shared_ptr<const std::vector<std::string>> columns;

    // The column's value before (update, remove) or after (insert, update) the change; null
    // when the change has no such side or the table no such column.
    const Value* valueBefore(std::string_view column) const;
    const Value* valueAfter(std::string_view column) const;
    // After the change when the row is still there, else before.
    const Value* value(std::string_view column) const;
    // The column's integer on either side; `fallback` when it has none.
    std::int64_t integer(std::string_view column, std::int64_t fallback = 0) const;
    std::string text(std::string_view column) const;
};

enum class ReplayDirection { forward, backward };

// Records, while recording is on, every row written through the connection to a table the
// filter keeps, until they are taken. Lives no longer than the connection; one per connection.
// Not thread-safe: the connection's thread.
class ChangeLog {
public:
    // Whether a change is kept; called when the changes are taken, with their columns filled in.
    using Filter = std::function<bool(const RowChange&)>;

    ChangeLog(Database& db, Filter keep);
    ~ChangeLog();
    ChangeLog(const ChangeLog&) = delete;
    ChangeLog& operator=(const ChangeLog&) = delete;

    // Starts or stops the recording (off when made).
    void setRecording(bool on);
    bool recording() const { return recording_; }
    // Called once when the log, empty, gets a change (from inside the write: it must not use the
    // connection).
    void setOnFirstChange(std::function<void()> call) { onFirstChange_ = std::move(call); }

    // The changes recorded so far that the filter keeps, oldest first, without updates that
    // wrote a row as it was; the log is empty afterwards.
    std::vector<RowChange> take();
    bool empty() const { return changes_.empty(); }

    // While one exists, writes are not recorded (the program's own bookkeeping).
    class Pause {
    public:
        explicit Pause(ChangeLog* log);
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        ChangeLog* log_;
    };

    // Writes the changes again in their order (forward) or undoes them last first (backward),
    // all or nothing and unrecorded; false when the store refused (nothing changed). Rows are
    // written whole by their rowid, so rows another writer touched in between are overwritten;
    // a row to be inserted whose rowid was since taken by a row written outside the log is
    // moved to a new rowid first, and a row to be updated or deleted that is gone stays gone.
    [[nodiscard]] bool replay(std::span<const RowChange> changes, ReplayDirection direction);

private:
    friend class Transaction;

    static void preupdate(void* self, sqlite3* db, int op, const char* database, const char* table,
                          long long rowidBefore, long long rowidAfter);
    void record(int op, const char* table, std::int64_t rowidBefore, std::int64_t rowidAfter);
    std::shared_ptr<const std::vector<std::string>> columnsOf(const std::string& table);
    // What a Transaction that opens and one that is undone call.
    std::size_t mark() const { return changes_.size(); }
    void dropAfter(std::size_t mark);

    bool writeRow(const RowChange& change, std::int64_t rowid, const std::vector<Value>& values);
    bool updateRow(const RowChange& change, std::int64_t rowid, const std::vector<Value>& values);
    bool deleteRow(const RowChange& change, std::int64_t rowid);

    Database& db_;
    Filter keep_;
    bool recording_ = false;
    int paused_ = 0;
    std::function<void()> onFirstChange_;
    std::vector<RowChange> changes_;
    // Column names by table, read when a table's change is first taken.
    std::map<std::string, std::shared_ptr<const std::vector<std::string>>> columns_;
};

}  // namespace kvsql
