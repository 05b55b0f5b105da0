// The process-wide SQLite handle: opened once at start-up on the configured
// file and used by every statement until the process ends. It also remembers
// whether the file was found damaged, so that nothing more is written to it.
#pragma once

#include "localdb/database_layer.h"

#include <sqlite3.h>

#include <string>

#include "types/error.h"

namespace vintu::localdb {

// The open handle. REQUIRES: OpenDB (or a test database) succeeded.
sqlite3* DB();

// The path of the open database file as configured ("" for an in-memory one).
const std::string& Path();

// Makes sure the file at the configured DBFilePath exists (creating it empty
// with permission bits 0666 before the umask, and logging "Database file did
// not exist, so it has been created." at info level) and opens the handle on
// it, with a busy timeout so that concurrent processes wait for each other's
// locks and SQLite's checks of each page's cells as it reads them
// (cell_size_check). Opening reads nothing. `integrity_check_every` is the
// number of write transactions between two quick checks (0: none). Errors:
// the file cannot be stat'ed, created or opened.
Result<> OpenDB(const std::string& path, int64_t integrity_check_every);

// Opens the handle read-only on the existing file at `path`; nothing is ever
// created or written. Errors: the file does not exist or cannot be opened.
Result<> OpenExistingReadOnly(const std::string& path);

// How many write transactions pass between two of SQLite's quick checks of
// the file (0: none), as OpenDB was given.
int64_t IntegrityCheckEvery();
void SetIntegrityCheckEvery(int64_t every);

// Records that SQLite reported the file corrupt or not a database, with
// `error` as the text every later statement fails with.
void MarkDamaged(const Error& error);

// The error recorded by MarkDamaged, or null while the file seems sound.
const Error* Damage();

}  // namespace vintu::localdb
