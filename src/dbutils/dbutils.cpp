/*
 * Wraps a prepared sqlite3_stmt, freed by StmtFinalize, around a localdb::Db. Prepare refuses a
 * handle that LastError has already marked damaged. Binds keep their first failure, and Step
 * reports it. Step also marks the handle's captured changes when a run starts and drops them if a
 * write fails. LastError turns corruption reports into a damage mark, which later Prepare and
 * TableExists calls return at once.
 */
#include "dbutils/dbutils.h"

#include <fmt/format.h>

#include "dbutils/transaction.h"

namespace vintu::dbutils {

Result<Statement> Statement::Prepare(const Tx& tx, std::string_view sql) {
  return Prepare(tx.Database(), sql);
}

Result<Statement> Statement::Prepare(localdb::Db& db, std::string_view sql) {
  // Once LastError has marked the handle, every statement fails here with the same Error and the
  // file is not touched.
  if (const Error* damage = db.Damage()) return std::unexpected(*damage);
  sqlite3_stmt* raw = nullptr;
  // Passing the length lets a string_view that is not null-terminated be used. With no tail
  // pointer, only the first statement is compiled.
  int rc = sqlite3_prepare_v2(db.Handle(), sql.data(), static_cast<int>(sql.size()), &raw,
                              nullptr);
  if (rc != SQLITE_OK) {
    // On failure SQLite leaves raw null, and finalizing null does nothing.
    sqlite3_finalize(raw);
    return std::unexpected(LastError(db));
  }
  return Statement(db, raw);
}

void Statement::NoteBind(int rc) {
  // Only the first failing code is kept. For example, a bind to index 9 on a two-parameter
  // statement stays reported even if later binds succeed.
  if (rc != SQLITE_OK && bind_rc_ == SQLITE_OK) bind_rc_ = rc;
}

void Statement::BindText(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so `text` may die right after the call.
  NoteBind(sqlite3_bind_text64(stmt_.get(), index, text.data(), text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8));
}
void Statement::BindKeptText(int index, std::string_view text) {
  // SQLITE_STATIC makes SQLite read the caller's bytes in place, hence the lifetime rule on
  // BindKeptText.
  NoteBind(sqlite3_bind_text64(stmt_.get(), index, text.data(), text.size(), SQLITE_STATIC,
                               SQLITE_UTF8));
}
void Statement::BindInt(int index, int64_t value) {
  NoteBind(sqlite3_bind_int64(stmt_.get(), index, value));
}
void Statement::BindDouble(int index, double value) {
  NoteBind(sqlite3_bind_double(stmt_.get(), index, value));
}
void Statement::BindNull(int index) { NoteBind(sqlite3_bind_null(stmt_.get(), index)); }
void Statement::BindTime(int index, Time t) { BindInt(index, UnixSeconds(t)); }
void Statement::BindDuration(int index, Duration d) { BindInt(index, d.count()); }

int Statement::ParameterIndex(const std::string& name) const {
  return sqlite3_bind_parameter_index(stmt_.get(), name.c_str());
}

int Statement::ColumnCount() const { return sqlite3_column_count(stmt_.get()); }

Result<bool> Statement::Step() {
  // A bind failure reaches the caller here, with SQLite's generic text for the code.
  if (bind_rc_ != SQLITE_OK) return Fail(sqlite3_errstr(bind_rc_));
  // A statement is not busy before its first step or after it finishes or resets, so the mark is
  // taken once, at the start of each run.
  if (sqlite3_stmt_busy(stmt_.get()) == 0) capture_mark_ = db_->Capture().Mark();
  int rc = sqlite3_step(stmt_.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Only a statement that writes drops the changes captured since its mark; a failed read leaves
  // them alone.
  if (sqlite3_stmt_readonly(stmt_.get()) == 0) db_->Capture().ForgetSince(capture_mark_);
  return std::unexpected(LastError(*db_));
}

Result<> Statement::Exec() {
  for (;;) {
    auto row = Step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return {};
  }
}

void Statement::Reset() {
  // Resetting alone keeps old bindings, so they are cleared too. Clearing bind_rc_ stops an old
  // bind error from failing the next run.
  sqlite3_reset(stmt_.get());
  sqlite3_clear_bindings(stmt_.get());
  bind_rc_ = SQLITE_OK;
}

std::string GetString(const Statement& stmt, int col) { return std::string(GetText(stmt, col)); }

std::string_view GetText(const Statement& stmt, int col) {
  const unsigned char* text = sqlite3_column_text(stmt.get(), col);
  // A NULL column gives a null pointer, read as "".
  if (text == nullptr) return {};
  // The size is read after the text, so it counts the bytes of the form just returned.
  int size = sqlite3_column_bytes(stmt.get(), col);
  return {reinterpret_cast<const char*>(text), static_cast<size_t>(size)};
}

int64_t GetInt(const Statement& stmt, int col) { return sqlite3_column_int64(stmt.get(), col); }

double GetDouble(const Statement& stmt, int col) {
  return sqlite3_column_double(stmt.get(), col);
}

bool IsNull(const Statement& stmt, int col) {
  return sqlite3_column_type(stmt.get(), col) == SQLITE_NULL;
}

Time GetTime(const Statement& stmt, int col) {
  // Checked first because GetInt reads NULL as 0, which would give the epoch instead of the unset
  // time.
  if (IsNull(stmt, col)) return kUnsetTime;
  return FromUnixSeconds(GetInt(stmt, col));
}

Duration GetDuration(const Statement& stmt, int col) { return Duration{GetInt(stmt, col)}; }

int64_t Changes(const Tx& tx) { return sqlite3_changes64(tx.Database().Handle()); }

Result<bool> TableExists(const Tx& tx, const std::string& name) {
  localdb::Db& db = tx.Database();
  if (const Error* damage = db.Damage()) return std::unexpected(*damage);
  // A null column name asks only whether the table exists.
  const int rc = sqlite3_table_column_metadata(db.Handle(), "main", name.c_str(), nullptr,
                                               nullptr, nullptr, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) return true;
  // Any other code goes through LastError, which may mark the handle damaged.
  if (rc == SQLITE_ERROR) return false;  // "no such table"
  return std::unexpected(LastError(db));
}

int MaxParameters(const Tx& tx) {
  // A new value of -1 reads the limit without changing it.
  return sqlite3_limit(tx.Database().Handle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1);
}

Error LastError(localdb::Db& db) {
  sqlite3* handle = db.Handle();
  int code = sqlite3_errcode(handle);
  // A virtual table that finds its own data inconsistent (the search
  // index's shadow tables) reports SQLITE_CORRUPT_VTAB: the file is sound
  // and the index can be built again from its rows, so that is no damage.
  if ((code != SQLITE_CORRUPT && code != SQLITE_NOTADB) ||
      sqlite3_extended_errcode(handle) == SQLITE_CORRUPT_VTAB) {
    return Error{ErrorCode::kOther, sqlite3_errmsg(handle)};
  }
  const std::string& path = db.Path();
  // With no path, for example an unnamed database, the message is left unprefixed.
  Error damage = Damaged(path.empty() ? sqlite3_errmsg(handle)
                                      : fmt::format("{}: {}", path, sqlite3_errmsg(handle)));
  // Marked before returning, so every later Prepare on this handle fails with this same error.
  db.MarkDamaged(damage);
  return damage;
}

}  // namespace vintu::dbutils
