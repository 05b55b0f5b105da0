// The SQLite database a process works on: opened once by the program's entry
// point, owned there and passed down to whatever reads or writes it. The
// handle also remembers whether its file was found damaged, so that nothing
// more is written to it, and carries what its write transactions run besides
// their own work (the change journal's write hook).
#pragma once

#include "localdb/database_layer.h"

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>

#include "localdb/change_capture.h"
#include "localdb/db_handle.h"
#include "localdb/write_hook.h"
#include "types/error.h"

namespace vintu::localdb {

// Sets SQLite up for a process that uses it from one thread only: no
// mutexes and no memory statistics, which SQLite otherwise pays on every
// allocation. Must run before any other SQLite call of the process; returns
// false when SQLite was already in use (nothing is then changed).
bool UseFromOneThreadOnly();

class Db {
 public:
  // Makes sure the file at `path` exists (creating it empty with permission
  // bits 0666 before the umask, and logging "Database file did not exist, so
  // it has been created." at info level) and opens a handle on it, with a
  // busy timeout so that concurrent processes wait for each other's locks and
  // SQLite's checks of each page's cells as it reads them (cell_size_check).
  // Opening reads nothing. `integrity_check_every` is the number of write
  // transactions between two quick checks (0: none). Errors: the file cannot
  // be stat'ed, created or opened; the file, or its directory (where SQLite
  // keeps the journal), cannot be written by this process: "write <file>:
  // <reason>", "create the journal of <file> in <dir>: <reason>".
  static Result<Db> Open(const std::string& path, int64_t integrity_check_every);

  // A read-only handle on the existing file at `path`; nothing is ever
  // created or written. Errors: the file does not exist or cannot be opened.
  static Result<Db> OpenExistingReadOnly(const std::string& path);

  // A handle on the file at `path` (created when missing) for one of many
  // connections of a long-running server: a write-ahead log, so that
  // readers never wait for the writer, extended result codes, and a busy
  // timeout of `busy_timeout_ms`.
  static Result<Db> OpenShared(const std::string& path, int busy_timeout_ms);

  // For tests: a fresh in-memory database (no tables), and a handle on the
  // file at `path`, created when missing.
  static Result<Db> OpenInMemoryForTesting();
  static Result<Db> OpenFileForTesting(const std::string& path);

  Db(Db&&) noexcept;
  Db& operator=(Db&&) noexcept;
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  ~Db();

  // The SQLite handle, for the statement and transaction types.
  sqlite3* Handle() const;

  // The path of the open file as given ("" for an in-memory database).
  const std::string& Path() const;

  // How many write transactions pass between two of SQLite's quick checks of
  // the file (0: none).
  int64_t IntegrityCheckEvery() const;
  void SetIntegrityCheckEvery(int64_t every);

  // Records that SQLite reported the file corrupt or not a database, with
  // `error` as the text every later statement fails with. The first record
  // is kept.
  void MarkDamaged(const Error& error);

  // The error recorded by MarkDamaged, or null while the file seems sound.
  const Error* Damage() const;

  // What every outermost write transaction on this handle runs besides its
  // own work (the change journal); none until set. SetWriteHook replaces it.
  void SetWriteHook(WriteHook hook);
  const WriteHook* Hook() const;  // null when none

  // The row changes captured on this handle (the journal's), which dbutils
  // keeps in step with its transactions.
  ChangeCapture& Capture();

  // What the handle owns; defined where it is opened.
  struct State;

  // Hands the handle to the process's exit, which closes the file: with no
  // transaction open nothing is pending (every commit is already on disk),
  // and closing would only free what SQLite parsed, 0.13M instructions of
  // every command. What the handle owns stays reachable, so leak checkers do
  // not report it. REQUIRES: no statement or transaction open; the process
  // exits next.
  static void LeaveOpenForExit(Db db);

 private:
  explicit Db(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

}  // namespace vintu::localdb
