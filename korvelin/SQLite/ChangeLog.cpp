// The pre-update hook is part of the system library's build; its declarations need this.
#define SQLITE_ENABLE_PREUPDATE_HOOK 1

#include "SQLite/ChangeLog.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

#include "SQLite/SqliteDatabase.h"

namespace kvsql {

namespace {

// preupdate compares the schema name with this, so rows changed in temp or attached databases are
// never recorded.
constexpr const char* kMainDatabase = "main";

// Copies text and blob bytes into the owned Value, because the sqlite3_value is only valid during
// the hook or the current step. A null pointer, or an SQL NULL, leaves the default null Value.
Value valueOf(sqlite3_value* raw) {
    Value value;
    if (raw == nullptr) {
        return value;
    }
    switch (sqlite3_value_type(raw)) {
    case SQLITE_INTEGER:
        value.type = Value::Type::integer;
        value.integer = sqlite3_value_int64(raw);
        break;
    case SQLITE_FLOAT:
        value.type = Value::Type::real;
        value.real = sqlite3_value_double(raw);
        break;
    case SQLITE_TEXT:
        value.type = Value::Type::text;
        value.bytes.assign(reinterpret_cast<const char*>(sqlite3_value_text(raw)),
                           static_cast<std::size_t>(sqlite3_value_bytes(raw)));
        break;
    case SQLITE_BLOB: {
        value.type = Value::Type::blob;
        const auto* data = static_cast<const char*>(sqlite3_value_blob(raw));
        // A zero-length blob comes back as a null pointer, which leaves an empty blob with the
        // blob type kept.
        if (data != nullptr) {
            value.bytes.assign(data, static_cast<std::size_t>(sqlite3_value_bytes(raw)));
        }
        break;
    }
    default: break;
    }
    return value;
}

Value columnValue(sqlite3_stmt* stmt, int column) { return valueOf(sqlite3_column_value(stmt, column)); }

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the Value need not outlive the statement. An
// unknown type returns false.
bool bindValue(sqlite3_stmt* stmt, int index, const Value& value) {
    switch (value.type) {
    case Value::Type::null: return sqlite3_bind_null(stmt, index) == SQLITE_OK;
    case Value::Type::integer: return sqlite3_bind_int64(stmt, index, value.integer) == SQLITE_OK;
    case Value::Type::real: return sqlite3_bind_double(stmt, index, value.real) == SQLITE_OK;
    case Value::Type::text:
        return sqlite3_bind_text64(stmt, index, value.bytes.data(), value.bytes.size(), SQLITE_TRANSIENT,
                                   SQLITE_UTF8) == SQLITE_OK;
    case Value::Type::blob:
        return sqlite3_bind_blob64(stmt, index, value.bytes.data(), value.bytes.size(),
                                   SQLITE_TRANSIENT) == SQLITE_OK;
    }
    return false;
}

// An identifier between double quotes.
std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (const char c : name) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + '"';
}

// One statement prepared, bound and stepped to its end.
class Statement {
public:
    // If prepare fails, ok_ stays false and every later bind, row and run call returns false
    // without touching the statement. Callers can therefore chain calls and check only the final
    // result.
    Statement(sqlite3* db, const std::string& sql) {
        sqlite3_stmt* raw = nullptr;
        ok_ = sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) == SQLITE_OK && raw != nullptr;
        stmt_.reset(raw);
    }
    Statement& bind(int index, const Value& value) {
        ok_ = ok_ && bindValue(stmt_.get(), index, value);
        return *this;
    }
    Statement& bind(int index, std::int64_t rowid) {
        ok_ = ok_ && sqlite3_bind_int64(stmt_.get(), index, rowid) == SQLITE_OK;
        return *this;
    }
    // True on a row.
    bool row() {
        if (!ok_) {
            return false;
        }
        const int rc = sqlite3_step(stmt_.get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            ok_ = false;
        }
        return rc == SQLITE_ROW;
    }
    [[nodiscard]] bool run() {
        while (row()) {
        }
        return ok_;
    }
    sqlite3_stmt* get() const { return stmt_.get(); }

private:
    StatementHandle stmt_;
    bool ok_ = false;
};

// Finds the column's position in the table's name list and returns the value at that position. It
// returns null when the names are not known yet, when this side of the change was not read (empty
// values), or when no column has that name.
const Value* columnIn(const RowChange& change, const std::vector<Value>& values,
                      std::string_view column) {
    if (!change.columns || values.empty()) {
        return nullptr;
    }
    const auto& names = *change.columns;
    const auto found = std::find(names.begin(), names.end(), column);
    if (found == names.end()) {
        return nullptr;
    }
    const auto index = static_cast<std::size_t>(found - names.begin());
    return index < values.size() ? &values[index] : nullptr;
}

}  // namespace

// ---- RowChange ----

const Value* RowChange::valueBefore(std::string_view column) const {
    return kind == Kind::insert ? nullptr : columnIn(*this, before, column);
}

const Value* RowChange::valueAfter(std::string_view column) const {
    return kind == Kind::remove ? nullptr : columnIn(*this, after, column);
}

// A removed row has only its before side, so that side is used; inserts and updates use the after
// side.
const Value* RowChange::value(std::string_view column) const {
    return kind == Kind::remove ? valueBefore(column) : valueAfter(column);
}

// Only a stored INTEGER counts. A REAL, TEXT or NULL value gives the fallback without conversion.
std::int64_t RowChange::integer(std::string_view column, std::int64_t fallback) const {
    const Value* v = value(column);
    return v != nullptr && v->type == Value::Type::integer ? v->integer : fallback;
}

std::string RowChange::text(std::string_view column) const {
    const Value* v = value(column);
    return v != nullptr && v->type == Value::Type::text ? v->bytes : std::string();
}

// ---- ChangeLog ----

ChangeLog::ChangeLog(Database& db, Filter keep) : db_(db), keep_(std::move(keep)) {
    // SQLite keeps one pre-update hook per connection, so installing this one replaces any earlier
    // hook. The destructor removes it before the database's pointer to this log is cleared.
    db_.changeLog_ = this;
    sqlite3_preupdate_hook(db_.handle(), &ChangeLog::preupdate, this);
}

ChangeLog::~ChangeLog() {
    sqlite3_preupdate_hook(db_.handle(), nullptr, nullptr);
    db_.changeLog_ = nullptr;
}

void ChangeLog::setRecording(bool on) { recording_ = on; }

// A static trampoline: SQLite passes the ChangeLog back as self.
void ChangeLog::preupdate(void* self, sqlite3* /*db*/, int op, const char* database, const char* table,
                          long long rowidBefore, long long rowidAfter) {
    if (database == nullptr || table == nullptr || std::strcmp(database, kMainDatabase) != 0) {
        return;
    }
    static_cast<ChangeLog*>(self)->record(op, table, rowidBefore, rowidAfter);
}

// Runs inside the write statement, so it only reads the pre-update values and leaves column-name
// lookup to take(), which may query the connection.
void ChangeLog::record(int op, const char* table, std::int64_t rowidBefore, std::int64_t rowidAfter) {
    if (!recording_ || paused_ > 0) {
        return;
    }
    sqlite3* db = db_.handle();
    RowChange change;
    change.table = table;
    const int count = sqlite3_preupdate_count(db);
    // reader is sqlite3_preupdate_old or sqlite3_preupdate_new. A column that cannot be read
    // becomes a null Value, so the vector always has count entries in the table's column order.
    const auto read = [db, count](auto reader) {
        std::vector<Value> values;
        values.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            sqlite3_value* raw = nullptr;
            values.push_back(reader(db, i, &raw) == SQLITE_OK ? valueOf(raw) : Value{});
        }
        return values;
    };
    switch (op) {
    case SQLITE_INSERT:
        change.kind = RowChange::Kind::insert;
        change.rowidAfter = rowidAfter;
        change.after = read(sqlite3_preupdate_new);
        break;
    case SQLITE_DELETE:
        change.kind = RowChange::Kind::remove;
        change.rowidBefore = rowidBefore;
        change.before = read(sqlite3_preupdate_old);
        break;
    case SQLITE_UPDATE:
        change.kind = RowChange::Kind::update;
        change.rowidBefore = rowidBefore;
        change.rowidAfter = rowidAfter;
        change.before = read(sqlite3_preupdate_old);
        change.after = read(sqlite3_preupdate_new);
        break;
    // Any other operation code is not recorded.
    default: return;
    }
    const auto known = columns_.find(change.table);
    if (known != columns_.end()) {
        change.columns = known->second;
    }
    // The callback fires only when the log goes from empty to non-empty. After take() empties the
    // log, the next change fires it again.
    const bool wasEmpty = changes_.empty();
    changes_.push_back(std::move(change));
    if (wasEmpty && onFirstChange_) {
        onFirstChange_();
    }
}

std::shared_ptr<const std::vector<std::string>> ChangeLog::columnsOf(const std::string& table) {
    const auto known = columns_.find(table);
    if (known != columns_.end()) {
        return known->second;
    }
    auto names = std::make_shared<std::vector<std::string>>();
    Statement info(db_.handle(), "SELECT name FROM pragma_table_info(?1) ORDER BY cid");
    info.bind(1, Value{Value::Type::text, 0, 0, table});
    while (info.row()) {
        names->push_back(columnValue(info.get(), 0).bytes);
    }
    if (names->empty()) {
        return nullptr;  // not cached: the table may be made later
    }
    return columns_[table] = std::move(names);
}

// Swapping first empties the log even when the filter keeps nothing. Changes whose table has no
// known columns, and updates whose before and after values compare equal field by field, are
// dropped before the filter sees them.
std::vector<RowChange> ChangeLog::take() {
    std::vector<RowChange> taken;
    taken.swap(changes_);
    std::vector<RowChange> kept;
    kept.reserve(taken.size());
    for (RowChange& change : taken) {
        if (!change.columns) {
            change.columns = columnsOf(change.table);
        }
        const bool unchanged = change.kind == RowChange::Kind::update && change.before == change.after;
        if (change.columns && !unchanged && (!keep_ || keep_(change))) {
            kept.push_back(std::move(change));
        }
    }
    return kept;
}

// Called when a Transaction is undone: it discards the changes recorded after the mark. A mark at
// or beyond the current size changes nothing.
void ChangeLog::dropAfter(std::size_t mark) {
    if (mark < changes_.size()) {
        changes_.resize(mark);
    }
}

// A counter rather than a flag, so nested Pauses keep recording off until the last one ends. A
// null log is allowed and does nothing.
ChangeLog::Pause::Pause(ChangeLog* log) : log_(log) {
    if (log_ != nullptr) {
        ++log_->paused_;
    }
}

ChangeLog::Pause::~Pause() {
    if (log_ != nullptr) {
        --log_->paused_;
    }
}

// ---- Replay ----

bool ChangeLog::writeRow(const RowChange& change, std::int64_t rowid, const std::vector<Value>& values) {
    sqlite3* db = db_.handle();
    const std::string table = quoted(change.table);
    Statement existing(db, "SELECT * FROM " + table + " WHERE rowid = ?1");
    existing.bind(1, rowid);
    if (existing.row()) {
        std::vector<Value> there;
        for (int i = 0; i < sqlite3_column_count(existing.get()); ++i) {
            there.push_back(columnValue(existing.get(), i));
        }
        if (there == values) {
            return true;
        }
        // Written outside the log since: it keeps its contents under a new rowid.
        Statement move(db, "UPDATE " + table + " SET rowid = (SELECT max(rowid) + 1 FROM " + table +
                               ") WHERE rowid = ?1");
        if (!move.bind(1, rowid).run()) {
            return false;
        }
    }
    std::string names;
    std::string places;
    for (std::size_t i = 0; i < change.columns->size(); ++i) {
        names += (i == 0 ? "" : ", ") + quoted((*change.columns)[i]);
        // For three columns, names becomes "a", "b", "c" and places becomes ?1, ?2, ?3.
        places += (i == 0 ? "?" : ", ?") + std::to_string(i + 1);
    }
    Statement insert(db, "INSERT INTO " + table + " (" + names + ") VALUES (" + places + ")");
    for (std::size_t i = 0; i < values.size(); ++i) {
        insert.bind(static_cast<int>(i + 1), values[i]);
    }
    return insert.run();
}

// The values bind to ?1..?n and the rowid to ?n+1; with three columns, the rowid is ?4. An UPDATE
// that matches no row is not an error, so a missing row stays missing.
bool ChangeLog::updateRow(const RowChange& change, std::int64_t rowid,
                          const std::vector<Value>& values) {
    // Every column is set, the rowid's own column among them.
    std::string sets;
    for (std::size_t i = 0; i < change.columns->size(); ++i) {
        sets += (i == 0 ? "" : ", ") + quoted((*change.columns)[i]) + " = ?" + std::to_string(i + 1);
    }
    const int rowidIndex = static_cast<int>(values.size() + 1);
    Statement update(db_.handle(), "UPDATE " + quoted(change.table) + " SET " + sets +
                                       " WHERE rowid = ?" + std::to_string(rowidIndex));
    for (std::size_t i = 0; i < values.size(); ++i) {
        update.bind(static_cast<int>(i + 1), values[i]);
    }
    return update.bind(rowidIndex, rowid).run();
}

bool ChangeLog::deleteRow(const RowChange& change, std::int64_t rowid) {
    // Deleting a rowid that no longer exists succeeds without changing anything.
    Statement remove(db_.handle(), "DELETE FROM " + quoted(change.table) + " WHERE rowid = ?1");
    return remove.bind(1, rowid).run();
}

// The Pause keeps the replayed writes out of the log. all_of stops at the first failing change,
// and returning before commit leaves the transaction uncommitted.
bool ChangeLog::replay(std::span<const RowChange> changes, ReplayDirection direction) {
    const Pause unrecorded(this);
    Transaction tx(db_);
    if (!tx.ok()) {
        return false;
    }
    const auto apply = [this, direction](const RowChange& change) {
        // Without column names the change cannot be turned into SQL, so the whole replay fails.
        if (!change.columns) {
            return false;
        }
        const bool forward = direction == ReplayDirection::forward;
        switch (change.kind) {
        case RowChange::Kind::insert:
            return forward ? writeRow(change, change.rowidAfter, change.after)
                           : deleteRow(change, change.rowidAfter);
        case RowChange::Kind::remove:
            return forward ? deleteRow(change, change.rowidBefore)
                           : writeRow(change, change.rowidBefore, change.before);
        case RowChange::Kind::update:
            // Undoing an update looks up the row where the update left it (rowidAfter) and writes
            // the old values back, including the old rowid column.
            return forward ? updateRow(change, change.rowidBefore, change.after)
                           : updateRow(change, change.rowidAfter, change.before);
        }
        return false;
    };
    if (direction == ReplayDirection::forward) {
        if (!std::all_of(changes.begin(), changes.end(), apply)) {
            return false;
        }
    } else if (!std::all_of(changes.rbegin(), changes.rend(), apply)) {
        return false;
    }
    return tx.commit();
}

}  // namespace kvsql
