#include "dbutils/transaction.h"

#include <sqlite3.h>

#include "dbutils/dbutils.h"
#include "localdb/localdb.h"

namespace vintu::dbutils {
namespace {

Result<> run(const char* sql) {
  auto stmt = Statement::Prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  return stmt->Exec();
}

// Rollbacks bypass Statement, so they run even on a handle marked damaged.
void rollback(const char* sql) { sqlite3_exec(localdb::DB(), sql, nullptr, nullptr, nullptr); }

bool inTransaction() { return sqlite3_get_autocommit(localdb::DB()) == 0; }

bool holdsWriteLock() {
  return sqlite3_txn_state(localdb::DB(), nullptr) == SQLITE_TXN_WRITE;
}

constexpr char kSavepoint[] = "SAVEPOINT vintu_tx";

}  // namespace

Result<Transaction> Transaction::Begin() {
  if (inTransaction() && !holdsWriteLock()) {
    return Fail("cannot write inside a read transaction");
  }
  bool nested = inTransaction();
  auto begun = run(nested ? kSavepoint : "BEGIN IMMEDIATE");
  if (!begun) return std::unexpected(begun.error());
  return Transaction(nested);
}

Result<Transaction> Transaction::BeginRead() {
  bool nested = inTransaction();
  auto begun = run(nested ? kSavepoint : "BEGIN");
  if (!begun) return std::unexpected(begun.error());
  return Transaction(nested);
}

Transaction::Transaction(Transaction&& other) noexcept
    : nested_(other.nested_), open_(other.open_) {
  other.open_ = false;
}

Transaction::~Transaction() { Rollback(); }

Result<> Transaction::Commit() {
  if (!open_) return Fail("transaction already finished");
  auto done = run(nested_ ? "RELEASE vintu_tx" : "COMMIT");
  if (!done) return done;
  open_ = false;
  return {};
}

void Transaction::Rollback() {
  if (!open_) return;
  open_ = false;
  if (nested_) {
    rollback("ROLLBACK TO vintu_tx; RELEASE vintu_tx");
  } else if (inTransaction()) {
    rollback("ROLLBACK");
  }
}

}  // namespace vintu::dbutils
