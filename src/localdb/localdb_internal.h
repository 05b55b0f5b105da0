// Schema creation and test hooks of localdb.
#pragma once

#include <string>

#include "types/error.h"

namespace vintu::localdb {

// Runs the six CREATE TABLE IF NOT EXISTS statements in order, then the
// CREATE INDEX IF NOT EXISTS statements; stops at the first failure.
Result<> createDBTables();

// Replaces the process-wide handle with a fresh in-memory database (no tables).
Result<> OpenInMemoryForTesting();

// Opens the handle on an existing file at `path` (tests of file-backed behaviour).
Result<> OpenFileForTesting(const std::string& path);

}  // namespace vintu::localdb
