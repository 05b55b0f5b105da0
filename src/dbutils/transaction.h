// A write transaction that rolls back unless committed. Outermost guards run
// BEGIN IMMEDIATE (taking the write lock at once, so two processes wait for
// each other instead of deadlocking); guards opened inside another use a
// savepoint, so operations that are transactions on their own compose.
#pragma once

#include "types/error.h"

namespace vintu::dbutils {

class Transaction {
 public:
  static Result<Transaction> Begin();
  // A deferred transaction for a group of reads: one shared lock for all of
  // them instead of one per statement. Inside another transaction it nests.
  static Result<Transaction> BeginRead();

  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  ~Transaction();

  // Makes the writes permanent (or releases the savepoint into the outer transaction).
  Result<> Commit();
  // Undoes the writes; also done by the destructor when Commit did not succeed.
  void Rollback();

 private:
  explicit Transaction(bool nested) : nested_(nested) {}

  bool nested_;
  bool open_ = true;
};

}  // namespace vintu::dbutils
