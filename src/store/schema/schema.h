// The database's schema: its tables with their lookup indexes and triggers,
// and the schema version recorded in the file (PRAGMA user_version).
// Version 1 is the six-table schema; version 2 keeps the items'
// descriptions in a table of their own ("descs"), so that the rest of an
// item is read and written without them; version 3 adds the word-search
// index "search" (an FTS5 table kept current by triggers on the item,
// address and description tables); version 4 adds the change journal
// ("journal_entries", "journal_rows", "journal_undid"). A later version is
// reached from an earlier one by UpgradeStep, one version at a time.
#pragma once

#include "localdb/database_layer.h"

#include <cstdint>
#include <string>
#include <vector>

#include "dbutils/transaction.h"
#include "types/error.h"

namespace vintu::store::schema {

// The version this program creates and understands.
inline constexpr int64_t kCurrentVersion = 4;

// The version that added the change journal.
inline constexpr int64_t kJournalVersion = 4;

// The tables of schema `version` (at most kCurrentVersion), in creation
// order: the six of versions 0 and 1, then "descs" from version 2 on,
// "search" from version 3 on and the three journal tables from
// kJournalVersion on.
std::vector<std::string> TableNames(int64_t version = kCurrentVersion);

// The version recorded in the file; 0 for a file that never recorded one.
Result<int64_t> Version(const dbutils::Tx& tx);

// Which of the tables of TableNames() exist, in creation order.
Result<std::vector<std::string>> ExistingTables(const dbutils::Tx& tx);

// Reads the root page of every table and index of kCurrentVersion, and a
// path down from it, in one statement: a b-tree whose root SQLite finds
// malformed fails with its "database disk image is malformed" error (the
// handle then marks the file damaged). Costs a few page reads whatever the
// file's size. REQUIRES: a file of kCurrentVersion.
Result<> ProbeRoots(const dbutils::Tx& tx);

// ProbeRoots of the journal's tables and index only. REQUIRES: a file of
// kCurrentVersion.
Result<> ProbeJournalRoots(const dbutils::Tx& tx);

// Creates the tables of kCurrentVersion with their indexes and triggers and
// records the version. Tables that already exist are kept as they are.
// REQUIRES: a write transaction, so a failure leaves nothing behind.
Result<> Create(const dbutils::WriteTx& tx);

// Brings a database of version `from` (with all of its version's tables) to
// `from` + 1. Version 0 (the tables without a recorded version) becomes 1
// by adding the lookup indexes; no table changes. Version 1 becomes 2 by
// moving every non-empty description into "descs" (of an id stored twice,
// the last row's) and dropping the item table's "desc" column. Version 2
// becomes 3 by creating the search index with its triggers and indexing
// every existing item. Version 3 becomes 4 by creating the empty journal
// tables; no data changes. Errors:
// `from` has no upgrade step. REQUIRES: a write transaction.
Result<> UpgradeStep(const dbutils::WriteTx& tx, int64_t from);

}  // namespace vintu::store::schema
