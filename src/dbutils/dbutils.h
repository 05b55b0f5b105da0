// Prepared statements inside an open transaction, and the NULL-tolerant
// column readers: NULL reads as "", 0 or the unset time. A statement can only
// be prepared from a transaction (dbutils/transaction.h), so nothing reads or
// writes the database outside one.
#pragma once

#include "localdb/database_layer.h"

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "localdb/localdb.h"
#include "types/error.h"
#include "types/time.h"

namespace vintu::dbutils {

class Tx;
class TxStatements;

struct StmtFinalize {
  void operator()(sqlite3_stmt* p) const { sqlite3_finalize(p); }
};

// One prepared statement. Parameters are numbered from 1 in the order of
// their first appearance in the text ($1, $2, ...). A bind error is kept and
// reported by the next Step or Exec.
class Statement {
 public:
  // Prepares `sql` (one statement) on the transaction's database. Errors:
  // SQLite's, or the damage recorded on the handle.
  static Result<Statement> Prepare(const Tx& tx, std::string_view sql);

  void BindText(int index, std::string_view text);
  // BindText without a copy: `text` must stay alive and unchanged until the
  // statement has run.
  void BindKeptText(int index, std::string_view text);
  void BindInt(int index, int64_t value);
  void BindDouble(int index, double value);
  void BindNull(int index);
  // Whole Unix seconds; the unset time is -62135596800.
  void BindTime(int index, Time t);
  // Nanoseconds.
  void BindDuration(int index, Duration d);

  // The index of the parameter named `name` ("$2"), 0 when the statement
  // does not use it.
  int ParameterIndex(const std::string& name) const;
  // The number of columns of each row.
  int ColumnCount() const;

  // Advances to the next row: true when a row is ready, false when done.
  // When a write fails, the changes captured while it ran are forgotten:
  // SQLite took them back.
  Result<bool> Step();
  // Runs the statement to completion, discarding any rows.
  Result<> Exec();
  // Makes the statement ready to run again, its parameters unbound.
  void Reset();

  sqlite3_stmt* get() const { return stmt_.get(); }

 private:
  friend class TxStatements;
  static Result<Statement> Prepare(localdb::Db& db, std::string_view sql);
  Statement(localdb::Db& db, sqlite3_stmt* stmt) : db_(&db), stmt_(stmt) {}
  void NoteBind(int rc);

  localdb::Db* db_;
  std::unique_ptr<sqlite3_stmt, StmtFinalize> stmt_;
  int bind_rc_ = SQLITE_OK;
  uint64_t capture_mark_ = 0;  // the captured changes' mark when the statement started
};

std::string GetString(const Statement& stmt, int col);
// The text of column `col` without a copy: valid until the statement steps,
// resets or reads the column as another type. NULL gives "".
std::string_view GetText(const Statement& stmt, int col);
int64_t GetInt(const Statement& stmt, int col);
double GetDouble(const Statement& stmt, int col);
// Unix seconds; NULL gives the unset time.
Time GetTime(const Statement& stmt, int col);
// Nanoseconds; NULL gives 0.
Duration GetDuration(const Statement& stmt, int col);
bool IsNull(const Statement& stmt, int col);

// Rows changed by the most recent INSERT, UPDATE or DELETE in `tx`.
int64_t Changes(const Tx& tx);

// Whether the file of `tx` holds a table named `name` (a view is none), as
// the schema SQLite holds tells, without a statement: the file's schema once
// a statement of `tx` has read the file. Errors: the schema cannot be read
// (a damaged file marks the handle, as LastError).
Result<bool> TableExists(const Tx& tx, const std::string& name);

// How many parameters one statement may have on the connection of `tx`.
int MaxParameters(const Tx& tx);

// The handle's current error message as an Error. When SQLite reports the
// file corrupt or not a database, the text is prefixed with the file's path
// ("database.db: database disk image is malformed") and the handle is marked
// damaged: from then on every Prepare fails with that same error, so nothing
// more is read from or written to the file. A virtual table's report of its
// own data (SQLITE_CORRUPT_VTAB) is an ordinary error: the file is sound.
Error LastError(localdb::Db& db);

}  // namespace vintu::dbutils
