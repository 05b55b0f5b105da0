// Transactions on the process-wide handle, as RAII guards that roll back
// unless committed. The nesting rules:
// - Begin outside any transaction runs BEGIN IMMEDIATE: the write lock is
//   taken at once (waiting up to the busy timeout), so every check made
//   inside sees the state the writes apply to.
// - Begin inside a write transaction opens a savepoint, so operations that
//   are transactions on their own compose into the caller's.
// - Begin inside a read transaction fails ("cannot write inside a read
//   transaction"): upgrading a read lock could only fail later with
//   SQLITE_BUSY, after reads a check relied on.
// - An outermost Begin runs SQLite's quick check first once in every
//   localdb::IntegrityCheckEvery() write transactions (counted by the file's
//   change counter, across processes), and refuses a damaged file.
// - BeginRead outside any transaction runs a deferred BEGIN: one consistent
//   snapshot for a group of reads. Inside any transaction it joins it with a
//   savepoint.
#pragma once

#include "localdb/database_layer.h"

#include <utility>

#include "types/error.h"

namespace vintu::dbutils {

class Transaction {
 public:
  static Result<Transaction> Begin();
  static Result<Transaction> BeginRead();

  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  ~Transaction();  // rolls back unless Commit succeeded

  // Makes the writes permanent, or releases the savepoint into the enclosing
  // transaction. Succeeds at most once: a second call fails ("transaction
  // already finished"). When it fails the transaction stays open and the
  // destructor rolls it back.
  Result<> Commit();
  // Undoes everything since Begin; nothing when already finished.
  void Rollback();

 private:
  explicit Transaction(bool nested) : nested_(nested) {}

  bool nested_;
  bool open_ = true;
};

// Runs `work` (which returns a Result) in a transaction of its own, begun
// with `begin` (Transaction::Begin or BeginRead), and commits it when `work`
// succeeded; returns what `work` returned, or the error of beginning or
// committing.
template <class Work>
auto InTransaction(Result<Transaction> (*begin)(), Work work) -> decltype(work()) {
  auto tx = begin();
  if (!tx) return std::unexpected(tx.error());
  auto result = work();
  if (!result) return result;
  if (auto done = tx->Commit(); !done) return std::unexpected(done.error());
  return result;
}

// InTransaction with a write transaction, and with a read transaction.
template <class Work>
auto InWriteTransaction(Work work) -> decltype(work()) {
  return InTransaction(&Transaction::Begin, std::move(work));
}
template <class Work>
auto InReadTransaction(Work work) -> decltype(work()) {
  return InTransaction(&Transaction::BeginRead, std::move(work));
}

}  // namespace vintu::dbutils
