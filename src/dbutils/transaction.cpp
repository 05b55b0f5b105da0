/*
 * Opens, commits and rolls back transactions on a SQLite handle. An outermost transaction uses
 * BEGIN (or BEGIN IMMEDIATE for a write), COMMIT and ROLLBACK; a nested one uses the savepoint
 * vintu_tx. An outermost WriteTx::Begin runs the integrity check when it is due and the write
 * hook's Open; WriteTx::Commit runs the hook's Close before Tx::Commit. Each transaction records
 * the change capture's mark when it begins, and EndCapture uses that mark when it finishes.
 * TriggersOff turns the connection's triggers off and back on.
 */
#include "dbutils/transaction.h"

#include <sqlite3.h>

#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "dbutils/dbutils.h"

namespace vintu::dbutils {
namespace {

// Rollbacks bypass Statement, so they run even on a handle marked damaged.
void rollback(localdb::Db& db, const char* sql) {
  // sqlite3_exec runs every statement in a string separated by semicolons, which is what the
  // nested "ROLLBACK TO ...; RELEASE ..." needs. The result is ignored.
  sqlite3_exec(db.Handle(), sql, nullptr, nullptr, nullptr);
}

// Autocommit is off while a BEGIN or a savepoint is open, so this counts a joined savepoint as a
// transaction too.
bool inTransaction(const localdb::Db& db) { return sqlite3_get_autocommit(db.Handle()) == 0; }

bool holdsWriteLock(const localdb::Db& db) {
  return sqlite3_txn_state(db.Handle(), nullptr) == SQLITE_TXN_WRITE;
}

// Every nested transaction uses this one name. ROLLBACK TO and RELEASE act on the most recent
// savepoint of that name, so each inner Tx pairs with its own savepoint.
constexpr char kSavepoint[] = "SAVEPOINT vintu_tx";

// The file change counter of the database header (bytes 24 to 27), which
// every committed write transaction increments; 0 when it cannot be read.
uint32_t changeCounter(const localdb::Db& db) {
  sqlite3_file* file = nullptr;
  // If the pointer cannot be had, this returns 0. Since 0 % every is 0, the quick check then runs
  // on every outermost write while checking is on.
  if (sqlite3_file_control(db.Handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
      file == nullptr || file->pMethods == nullptr) {
    return 0;
  }
  unsigned char bytes[4] = {};
  if (file->pMethods->xRead(file, bytes, 4, 24) != SQLITE_OK) return 0;
  // The header stores the counter big-endian; bytes 00 00 01 02 give 258.
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
         uint32_t{bytes[3]};
}

}  // namespace

// Statements of the transaction's own (BEGIN, COMMIT, the quick check) run
// before the Tx exists or after it is finished, so they are prepared on the
// handle directly.
class TxStatements {
 public:
  static Result<> Run(localdb::Db& db, const char* sql) {
    auto stmt = Statement::Prepare(db, sql);
    if (!stmt) return std::unexpected(stmt.error());
    return stmt->Exec();
  }

  // Once in every Db::IntegrityCheckEvery() write transactions, by the change
  // counter, runs SQLite's quick check. A damaged file is marked so and
  // refused: "<file> is damaged: <first problem>; the file was left
  // unchanged". REQUIRES: the write lock is held.
  static Result<> CheckIntegrityWhenDue(localdb::Db& db) {
    const int64_t every = db.IntegrityCheckEvery();
    // With every = 100, counter 300 runs the check and 301 skips it; every <= 0 turns checking
    // off.
    if (every <= 0 || changeCounter(db) % static_cast<uint64_t>(every) != 0) return {};
    auto stmt = Statement::Prepare(db, "PRAGMA quick_check");
    if (!stmt) return std::unexpected(stmt.error());
    auto row = stmt->Step();
    if (!row) return std::unexpected(row.error());
    std::string first = *row ? GetString(*stmt, 0) : "ok";
    if (first == "ok") return {};
    const std::string& path = db.Path();
    Error damage = Damaged(fmt::format("{} is damaged: {}; the file was left unchanged",
                                       path.empty() ? "the database" : path, first));
    // The handle is marked before returning. WriteTx::Begin then drops its tx, and the destructor
    // rolls back without going through Statement.
    db.MarkDamaged(damage);
    return std::unexpected(damage);
  }
};

Result<WriteTx> WriteTx::Begin(localdb::Db& db) {
  if (inTransaction(db) && !holdsWriteLock(db)) {
    return Fail("cannot write inside a read transaction");
  }
  // The check above leaves only a write transaction here.
  bool nested = inTransaction(db);
  auto begun = TxStatements::Run(db, nested ? kSavepoint : "BEGIN IMMEDIATE");
  if (!begun) return std::unexpected(begun.error());
  WriteTx tx(db, nested);
  tx.capture_mark_ = db.Capture().Mark();
  if (!nested) {
    // This runs after BEGIN IMMEDIATE so that the lock the check requires is held. On failure,
    // returning destroys tx, which rolls it back.
    auto sound = TxStatements::CheckIntegrityWhenDue(db);
    if (!sound) return std::unexpected(sound.error());
    if (const localdb::WriteHook* hook = db.Hook(); hook && hook->Open) {
      // On failure, the hook's own writes roll back with tx.
      auto opened = hook->Open(tx, *hook);
      if (!opened) return std::unexpected(opened.error());
    }
  }
  return tx;
}

Result<> WriteTx::Commit() {
  if (!open_) return Fail("transaction already finished");
  // Close runs before COMMIT, so its writes land in the same commit. If it fails, open_ stays true
  // and the destructor rolls back.
  if (const localdb::WriteHook* hook = db_->Hook(); !nested_ && hook && hook->Close) {
    auto closed = hook->Close(*this, *hook);
    if (!closed) return closed;
  }
  return Tx::Commit();
}

Result<Tx> Tx::BeginRead(localdb::Db& db) {
  bool nested = inTransaction(db);
  auto begun = TxStatements::Run(db, nested ? kSavepoint : "BEGIN");
  if (!begun) return std::unexpected(begun.error());
  Tx tx(db, nested);
  tx.capture_mark_ = db.Capture().Mark();
  return tx;
}

Tx::Tx(Tx&& other) noexcept
    : db_(other.db_),
      nested_(other.nested_),
      open_(other.open_),
      capture_mark_(other.capture_mark_) {
  // The moved-from Tx is no longer open, so its destructor does nothing.
  other.open_ = false;
}

void Tx::EndCapture(bool rolled_back) {
  localdb::ChangeCapture& capture = db_->Capture();
  if (!nested_) {
    capture.Stop();
  } else if (rolled_back) {
    capture.ForgetSince(capture_mark_);
  }
}

void StartCapture(const WriteTx& tx, std::span<const localdb::WatchedTable> tables) {
  tx.Database().Capture().Start(tx.Database().Handle(), tables);
}

Result<localdb::ChangeList> TakeCaptured(const WriteTx& tx) {
  localdb::ChangeCapture& capture = tx.Database().Capture();
  if (!capture.Fault().empty()) return Fail(capture.Fault());
  return capture.Take();
}

const localdb::ChangeList& Captured(const WriteTx& tx) {
  return tx.Database().Capture().Changes();
}

Tx::~Tx() { Rollback(); }

Result<> Tx::Commit() {
  if (!open_) return Fail("transaction already finished");
  // If this fails, open_ stays true, so a later Rollback or the destructor undoes the transaction.
  auto done = TxStatements::Run(*db_, nested_ ? "RELEASE vintu_tx" : "COMMIT");
  if (!done) return done;
  open_ = false;
  EndCapture(false);
  return {};
}

void Tx::Rollback() {
  if (!open_) return;
  // open_ is cleared first, so a second call and the destructor do nothing.
  open_ = false;
  EndCapture(true);
  if (nested_) {
    rollback(*db_, "ROLLBACK TO vintu_tx; RELEASE vintu_tx");
  } else if (inTransaction(*db_)) {
    rollback(*db_, "ROLLBACK");
  }
}

namespace {

Result<> setTriggers(localdb::Db& db, int on) {
  int now = -1;
  // The last argument receives the setting in effect afterwards. Starting it at -1 makes an
  // unreported setting fail too.
  if (sqlite3_db_config(db.Handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, on, &now) != SQLITE_OK ||
      now != on) {
    return Fail(on ? "could not turn the triggers back on" : "could not turn the triggers off");
  }
  return {};
}

}  // namespace

Result<TriggersOff> TriggersOff::Begin(const WriteTx& tx) {
  auto off = setTriggers(tx.Database(), 0);
  if (!off) return std::unexpected(off.error());
  return TriggersOff(&tx.Database());
}

TriggersOff::TriggersOff(TriggersOff&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

TriggersOff::~TriggersOff() {
  // Errors are dropped here; End reports them.
  if (db_) (void)setTriggers(*db_, 1);
}

Result<> TriggersOff::End() {
  // Clearing db_ means that after End, the destructor does nothing, and a second End returns
  // success.
  localdb::Db* db = std::exchange(db_, nullptr);
  return db ? setTriggers(*db, 1) : Result<>();
}

}  // namespace vintu::dbutils
