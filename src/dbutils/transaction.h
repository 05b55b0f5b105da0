// Transactions as the door to the stores: every store function takes the
// open transaction it works in, and only this header makes one, from the
// database handle (localdb::Db). A Tx can read; a WriteTx can also write, and
// stores that write take a WriteTx, so a write cannot be made in a read
// transaction or outside any. Both are RAII guards that roll back unless
// committed. The nesting rules:
// - WriteTx::Begin outside any transaction runs BEGIN IMMEDIATE: the write
//   lock is taken at once (waiting up to the busy timeout), so every check
//   made inside sees the state the writes apply to.
// - WriteTx::Begin inside a write transaction opens a savepoint, so
//   operations that are transactions on their own compose into the caller's.
// - WriteTx::Begin inside a read transaction fails ("cannot write inside a
//   read transaction"): upgrading a read lock could only fail later with
//   SQLITE_BUSY, after reads a check relied on.
// - An outermost WriteTx::Begin runs SQLite's quick check first once in every
//   Db::IntegrityCheckEvery() write transactions (counted by the file's
//   change counter, across processes), and refuses a damaged file.
// - An outermost WriteTx runs the handle's write hook (Db::Hook, the change
//   journal) when it has one: Open right after it begins, Close when it
//   commits, before COMMIT; either failing fails the transaction. Nested
//   write transactions and read transactions never run it.
// - The row changes captured on the handle (localdb/change_capture.h) follow
//   the transactions: those of a savepoint that rolls back are forgotten
//   with it, and capturing stops when the outermost transaction ends.
// - Tx::BeginRead outside any transaction runs a deferred BEGIN: one
//   consistent snapshot for a group of reads. Inside any transaction it joins
//   it with a savepoint.
#pragma once

#include "localdb/database_layer.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "localdb/localdb.h"
#include "types/error.h"

namespace vintu::dbutils {

class Statement;

class Tx {
 public:
  static Result<Tx> BeginRead(localdb::Db& db);

  Tx(Tx&& other) noexcept;
  Tx& operator=(Tx&&) = delete;
  Tx(const Tx&) = delete;
  ~Tx();  // rolls back unless Commit succeeded

  // Makes the writes permanent, or releases the savepoint into the enclosing
  // transaction. Succeeds at most once: a second call fails ("transaction
  // already finished"). When it fails the transaction stays open and the
  // destructor rolls it back.
  Result<> Commit();
  // Undoes everything since Begin; nothing when already finished.
  void Rollback();

 protected:
  Tx(localdb::Db& db, bool nested) : db_(&db), nested_(nested) {}

 private:
  friend class Statement;
  friend class WriteTx;
  friend int64_t Changes(const Tx& tx);
  friend Result<bool> TableExists(const Tx& tx, const std::string& name);
  friend int MaxParameters(const Tx& tx);
  friend class TriggersOff;
  friend void StartCapture(const WriteTx& tx, std::span<const localdb::WatchedTable> tables);
  friend Result<localdb::ChangeList> TakeCaptured(const WriteTx& tx);
  friend const localdb::ChangeList& Captured(const WriteTx& tx);
  localdb::Db& Database() const { return *db_; }
  // Ends the transaction's part in the captured changes: forgets those of a
  // savepoint that rolled back, stops capturing when the outermost ended.
  void EndCapture(bool rolled_back);

  localdb::Db* db_;
  bool nested_;
  bool open_ = true;
  uint64_t capture_mark_ = 0;  // the capture's mark when the transaction began
};

class WriteTx : public Tx {
 public:
  static Result<WriteTx> Begin(localdb::Db& db);

  // Tx::Commit, after the handle's write hook closes an outermost
  // transaction; a failing hook leaves the transaction open, to be rolled
  // back.
  Result<> Commit();

 private:
  using Tx::Tx;
};

// While it lives, the connection of `tx` runs no trigger (statements
// prepared meanwhile are built without them): for a bulk write whose
// triggers' work the caller does itself, set-wise, in the same transaction.
// It does not outlive the transaction.
class TriggersOff {
 public:
  static Result<TriggersOff> Begin(const WriteTx& tx);
  TriggersOff(TriggersOff&& other) noexcept;
  TriggersOff& operator=(TriggersOff&&) = delete;
  TriggersOff(const TriggersOff&) = delete;
  ~TriggersOff();  // turns them back on, unless End did

  // Turns them back on now.
  Result<> End();

 private:
  explicit TriggersOff(localdb::Db* db) : db_(db) {}
  localdb::Db* db_;
};

// Starts capturing the row changes `tx`'s handle makes to `tables`
// (localdb::ChangeCapture::Start) until its outermost transaction ends.
void StartCapture(const WriteTx& tx, std::span<const localdb::WatchedTable> tables);

// The changes captured in `tx` so far and not handed over yet, oldest first.
// Errors: the capture's fault (a watched table's row of another width).
Result<localdb::ChangeList> TakeCaptured(const WriteTx& tx);
// The same, left in place.
const localdb::ChangeList& Captured(const WriteTx& tx);

// Runs `work(tx)` (which returns a Result) in a transaction of its own, begun
// by `begin` (WriteTx::Begin or Tx::BeginRead), and commits it when `work`
// succeeded; returns what `work` returned, or the error of beginning or
// committing.
template <class T, class Work>
auto InTransaction(Result<T> (*begin)(localdb::Db&), localdb::Db& db, Work work)
    -> decltype(work(std::declval<T&>())) {
  auto tx = begin(db);
  if (!tx) return std::unexpected(tx.error());
  auto result = work(*tx);
  if (!result) return result;
  if (auto done = tx->Commit(); !done) return std::unexpected(done.error());
  return result;
}

// InTransaction with a write transaction, and with a read transaction (one
// consistent snapshot for `work`).
template <class Work>
auto InWriteTransaction(localdb::Db& db, Work work) {
  return InTransaction(&WriteTx::Begin, db, std::move(work));
}
template <class Work>
auto InReadTransaction(localdb::Db& db, Work work) {
  return InTransaction(&Tx::BeginRead, db, std::move(work));
}

}  // namespace vintu::dbutils
