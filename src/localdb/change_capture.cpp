/*
 * Records a connection's row changes from SQLite's pre-update hook. Start registers onChange with
 * the object as user data; onChange passes main-database changes to capture. capture matches the
 * table by name, checks its column count and appends a CapturedChange holding copies of the
 * values. Take moves the held changes out and adds their count to handed_over_, so marks keep
 * counting from Start and ForgetSince turns a mark into an index into what is still held.
 */
#include "localdb/change_capture.h"

#include <sqlite3.h>

#include <cstring>

#include <fmt/format.h>

namespace vintu::localdb {
namespace {

// Copies the value out, since SQLite's value lives only for the hook call; a BLOB takes the
// default branch and is kept with its length from sqlite3_value_bytes, so zero bytes survive.
CapturedValue copyValue(sqlite3_value* value) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
      return static_cast<int64_t>(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
      return sqlite3_value_double(value);
    case SQLITE_NULL:
      return std::monostate();
    default: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
      return std::string(text != nullptr ? text : "",
                         static_cast<size_t>(sqlite3_value_bytes(value)));
    }
  }
}

// True when the column `i` of the row being updated keeps its value.
bool sameValue(sqlite3* db, int i) {
  sqlite3_value* before = nullptr;
  sqlite3_value* after = nullptr;
  // A value that cannot be read counts as changed, so the update is captured rather than dropped.
  if (sqlite3_preupdate_old(db, i, &before) != SQLITE_OK ||
      sqlite3_preupdate_new(db, i, &after) != SQLITE_OK) {
    return false;
  }
  const int type = sqlite3_value_type(before);
  if (type != sqlite3_value_type(after)) return false;
  switch (type) {
    case SQLITE_NULL:
      return true;
    case SQLITE_INTEGER:
      return sqlite3_value_int64(before) == sqlite3_value_int64(after);
    case SQLITE_FLOAT:
      return sqlite3_value_double(before) == sqlite3_value_double(after);
    default: {
      const int size = sqlite3_value_bytes(before);
      if (size != sqlite3_value_bytes(after)) return false;
      const void* a = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(before))
                                          : sqlite3_value_blob(before);
      const void* b = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(after))
                                          : sqlite3_value_blob(after);
      // Empty values compare equal without reading their pointers, which may be null.
      return size == 0 || std::memcmp(a, b, static_cast<size_t>(size)) == 0;
    }
  }
}

}  // namespace

ChangeCapture::~ChangeCapture() { Stop(); }

void ChangeCapture::Start(sqlite3* handle, std::span<const WatchedTable> tables) {
  // Unhooks any earlier handle and resets handed_over_, so marks count from this Start.
  Stop();
  handle_ = handle;
  tables_.assign(tables.begin(), tables.end());
  // The hook holds `this`; the destructor's Stop removes it before the object goes away.
  sqlite3_preupdate_hook(handle_, &ChangeCapture::onChange, this);
}

void ChangeCapture::Stop() {
  if (handle_ != nullptr) sqlite3_preupdate_hook(handle_, nullptr, nullptr);
  handle_ = nullptr;
  changes_.clear();
  handed_over_ = 0;
  fault_.clear();
}

void ChangeCapture::ForgetSince(uint64_t mark) {
  // Example: 5 changes handed over and 3 held (Mark 8); ForgetSince(6) keeps 1. Changes already
  // handed over are never taken back.
  const uint64_t keep = mark > handed_over_ ? mark - handed_over_ : 0;
  if (keep < changes_.size()) changes_.resize(static_cast<size_t>(keep));
}

ChangeList ChangeCapture::Take() {
  ChangeList taken = std::move(changes_);
  // A moved-from deque is only valid, not known to be empty; clearing makes it empty. Take leaves
  // Mark unchanged.
  changes_.clear();
  handed_over_ += taken.size();
  return taken;
}

void ChangeCapture::onChange(void* self, sqlite3* db, int op, const char* database,
                             const char* table, long long old_rowid, long long new_rowid) {
  // Changes to temp and attached databases are skipped.
  if (std::strcmp(database, "main") != 0) return;
  static_cast<ChangeCapture*>(self)->capture(db, op, table, old_rowid, new_rowid);
}

void ChangeCapture::capture(sqlite3* db, int op, const char* table, int64_t old_rowid,
                            int64_t new_rowid) {
  size_t index = 0;
  while (index < tables_.size() && tables_[index].Name != table) ++index;
  if (index == tables_.size()) return;
  const int columns = sqlite3_preupdate_count(db);
  // Every change with a mismatched column count is dropped; only the first mismatch is recorded.
  if (columns != tables_[index].Columns) {
    if (fault_.empty()) {
      fault_ =
          fmt::format("table {} has {} columns, not {}", table, columns, tables_[index].Columns);
    }
    return;
  }
  CapturedChange change;
  change.Table = index;
  if (op == SQLITE_INSERT) {
    change.Kind = ChangeKind::kInsert;
    change.RowId = change.NewRowId = new_rowid;
    sqlite3_value* key = nullptr;
    // NewKey stays NULL when column 0 cannot be read.
    if (sqlite3_preupdate_new(db, 0, &key) == SQLITE_OK && key != nullptr) {
      change.NewKey = copyValue(key);
    }
    changes_.push_back(std::move(change));
    return;
  }
  change.Kind = op == SQLITE_UPDATE ? ChangeKind::kUpdate : ChangeKind::kDelete;
  change.RowId = old_rowid;
  change.NewRowId = op == SQLITE_UPDATE ? new_rowid : old_rowid;
  // Only an update that keeps the rowid is compared, stopping at the first differing column; one
  // that writes back all the same values is not recorded.
  if (op == SQLITE_UPDATE && old_rowid == new_rowid) {
    bool changed = false;
    for (int i = 0; i < columns && !changed; ++i) changed = !sameValue(db, i);
    if (!changed) return;
  }
  change.Old.reserve(static_cast<size_t>(columns));
  for (int i = 0; i < columns; ++i) {
    sqlite3_value* value = nullptr;
    // An unreadable column is stored as NULL, so Old keeps one entry per column, in order.
    change.Old.push_back(sqlite3_preupdate_old(db, i, &value) == SQLITE_OK && value != nullptr
                             ? copyValue(value)
                             : CapturedValue());
  }
  changes_.push_back(std::move(change));
}

}  // namespace vintu::localdb
