#include "dbutils/transaction.h"

#include <sqlite3.h>

#include "dbutils/dbutils.h"
#include "localdb/localdb.h"

namespace vintu::dbutils {
namespace {

Result<> Run(const char* sql) {
  auto stmt = Statement::Prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  return stmt->Exec();
}

constexpr char kSavepoint[] = "SAVEPOINT vintu_tx";

}  // namespace

Result<Transaction> Transaction::Begin() {
  bool nested = sqlite3_get_autocommit(localdb::DB()) == 0;
  auto begun = Run(nested ? kSavepoint : "BEGIN IMMEDIATE");
  if (!begun) return std::unexpected(begun.error());
  return Transaction(nested);
}

Result<Transaction> Transaction::BeginRead() {
  bool nested = sqlite3_get_autocommit(localdb::DB()) == 0;
  auto begun = Run(nested ? kSavepoint : "BEGIN");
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
  auto done = Run(nested_ ? "RELEASE vintu_tx" : "COMMIT");
  if (!done) return done;
  open_ = false;
  return {};
}

void Transaction::Rollback() {
  if (!open_) return;
  open_ = false;
  if (nested_) {
    (void)Run("ROLLBACK TO vintu_tx");
    (void)Run("RELEASE vintu_tx");
  } else if (sqlite3_get_autocommit(localdb::DB()) == 0) {
    (void)Run("ROLLBACK");
  }
}

}  // namespace vintu::dbutils
