#include "dbutils/transaction.h"

#include <sqlite3.h>

#include <cstdint>

#include <fmt/format.h>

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

// The file change counter of the database header (bytes 24 to 27), which
// every committed write transaction increments; 0 when it cannot be read.
uint32_t changeCounter() {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(localdb::DB(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
      file == nullptr || file->pMethods == nullptr) {
    return 0;
  }
  unsigned char bytes[4] = {};
  if (file->pMethods->xRead(file, bytes, 4, 24) != SQLITE_OK) return 0;
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
         uint32_t{bytes[3]};
}

// Once in every localdb::IntegrityCheckEvery() write transactions, by the
// change counter, runs SQLite's quick check first. A damaged file is marked
// so and refused: "<file> is damaged: <first problem>; the file was left
// unchanged". REQUIRES: the write lock is held.
Result<> checkIntegrityWhenDue() {
  const int64_t every = localdb::IntegrityCheckEvery();
  if (every <= 0 || changeCounter() % static_cast<uint64_t>(every) != 0) return {};
  auto stmt = Statement::Prepare("PRAGMA quick_check");
  if (!stmt) return std::unexpected(stmt.error());
  auto row = stmt->Step();
  if (!row) return std::unexpected(row.error());
  std::string first = *row ? GetString(*stmt, 0) : "ok";
  if (first == "ok") return {};
  const std::string& path = localdb::Path();
  Error damage = Damaged(fmt::format("{} is damaged: {}; the file was left unchanged",
                                     path.empty() ? "the database" : path, first));
  localdb::MarkDamaged(damage);
  return std::unexpected(damage);
}

}  // namespace

Result<Transaction> Transaction::Begin() {
  if (inTransaction() && !holdsWriteLock()) {
    return Fail("cannot write inside a read transaction");
  }
  bool nested = inTransaction();
  auto begun = run(nested ? kSavepoint : "BEGIN IMMEDIATE");
  if (!begun) return std::unexpected(begun.error());
  Transaction tx(nested);
  if (!nested) {
    auto sound = checkIntegrityWhenDue();
    if (!sound) return std::unexpected(sound.error());
  }
  return tx;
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
