// The process-wide SQLite handle and the schema: six tables created on the
// first run, plus the lookup indexes.
#pragma once

#include <sqlite3.h>

#include "types/error.h"

namespace vintu::localdb {

// The open handle. REQUIRES: OpenDB (or a test database) succeeded.
sqlite3* DB();

// Makes sure the file at the configured DBFilePath exists (creating it empty
// with permission bits 0666 before the umask, and logging "Database file did
// not exist, so it has been created." at info level) and opens the handle on
// it, with a busy timeout so that concurrent processes wait for each other's
// locks. Errors: the file cannot be stat'ed, created or opened.
Result<> OpenDB();

// OpenDB, then the table and index creation; the first error is returned.
Result<> InitLocalDB();

// True when the six tables and the lookup indexes all exist. Errors: the
// file is not a database, or cannot be read.
Result<bool> SchemaComplete();

}  // namespace vintu::localdb
