// The database's schema: the six tables with their lookup indexes, and the
// schema version recorded in the file (PRAGMA user_version). Version 1 is the
// six-table schema; a later version is reached from an earlier one by
// UpgradeStep, one version at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "types/error.h"

namespace vintu::store::schema {

// The version this program creates and understands.
inline constexpr int64_t kCurrentVersion = 1;

// The six tables, in creation order.
const std::vector<std::string>& TableNames();

// The version recorded in the file; 0 for a file that never recorded one.
Result<int64_t> Version();

// Which of the six tables exist, in creation order.
Result<std::vector<std::string>> ExistingTables();

// Creates the six tables and their indexes and records kCurrentVersion.
// Tables that already exist are kept as they are. REQUIRES: a write
// transaction, so a failure leaves nothing behind.
Result<> Create();

// Brings a database of version `from` (with all six tables) to `from` + 1.
// Version 0 (the tables without a recorded version) becomes 1 by adding the
// lookup indexes; no table changes. Errors: `from` has no upgrade step.
// REQUIRES: a write transaction.
Result<> UpgradeStep(int64_t from);

}  // namespace vintu::store::schema
