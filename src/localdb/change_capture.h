// The row changes a connection makes to chosen tables, captured as SQLite
// reports them just before it makes them (its pre-update hook): no SQL is
// parsed or run to capture them, so a process pays only for the rows it
// changes. The changes are kept in memory until they are handed over;
// dbutils forgets those of a statement or savepoint that rolls back.
#pragma once

#include "localdb/database_layer.h"

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

namespace vintu::localdb {

// A table whose changes are captured: its name and how many columns it
// declares (a rowid alias included).
struct WatchedTable {
  std::string_view Name;
  int Columns = 0;
};

// A column's value as stored: NULL, INTEGER, REAL or TEXT (a BLOB is kept
// as the text of its bytes).
using CapturedValue = std::variant<std::monostate, int64_t, double, std::string>;

enum class ChangeKind { kInsert, kUpdate, kDelete };

struct CapturedChange {
  size_t Table = 0;  // index into the watched tables
  ChangeKind Kind = ChangeKind::kInsert;
  int64_t RowId = 0;     // the row's rowid before the change (an insert's new rowid)
  int64_t NewRowId = 0;  // after it: differs from RowId only for an update that moved the row
  std::vector<CapturedValue> Old;  // every column before an update or delete; empty for an insert
  CapturedValue NewKey;            // an insert's first column (the row's key), as inserted
};

// Changes in the order they were made. A deque: a bulk write captures
// hundreds of thousands, which it holds without moving any.
using ChangeList = std::deque<CapturedChange>;

class ChangeCapture {
 public:
  ChangeCapture() = default;
  ChangeCapture(const ChangeCapture&) = delete;
  ChangeCapture& operator=(const ChangeCapture&) = delete;
  ~ChangeCapture();

  // Captures from now on every insert, every update that changes a value or
  // the rowid, and every delete of a row of `tables` in the main database of
  // `handle`; changes to other tables are ignored. Replaces an earlier Start.
  void Start(sqlite3* handle, std::span<const WatchedTable> tables);
  // Stops capturing and forgets every change not handed over.
  void Stop();
  bool Capturing() const { return handle_ != nullptr; }

  // How many changes were captured since Start, handed over or not: a mark
  // for ForgetSince.
  uint64_t Mark() const { return handed_over_ + changes_.size(); }
  // Forgets the changes captured after `mark` that were not handed over.
  void ForgetSince(uint64_t mark);

  // The changes not handed over yet, oldest first; Take also forgets them.
  const ChangeList& Changes() const { return changes_; }
  ChangeList Take();

  // The first problem seen, "" when none: a row of a watched table with
  // another count of columns than declared ("table tree has 19 columns, not
  // 18"), whose change was not captured.
  const std::string& Fault() const { return fault_; }

  const std::vector<WatchedTable>& Tables() const { return tables_; }

 private:
  // The pre-update hook; its rowids are sqlite3_int64.
  static void onChange(void* self, sqlite3* db, int op, const char* database, const char* table,
                       long long old_rowid, long long new_rowid);
  void capture(sqlite3* db, int op, const char* table, int64_t old_rowid, int64_t new_rowid);

  sqlite3* handle_ = nullptr;
  std::vector<WatchedTable> tables_;
  ChangeList changes_;
  uint64_t handed_over_ = 0;
  std::string fault_;
};

}  // namespace vintu::localdb
