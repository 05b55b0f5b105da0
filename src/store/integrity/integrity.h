// Queries that look for broken invariants of the database: what SQLite
// itself finds wrong with the file, and the tree's own rules (every address
// reachable from a top-level namespace, an item row for every item address
// and an address for every item row, the two parent links equal).
#pragma once

#include "localdb/database_layer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dbutils/transaction.h"
#include "types/error.h"

namespace vintu::store::integrity {

// What PRAGMA integrity_check reports; empty when it says "ok".
Result<std::vector<std::string>> IntegrityCheck(const dbutils::Tx& tx);

// An address with the facts the checks need.
struct AddressFacts {
  std::string Id;
  std::string ParentId;
  int64_t NumericId = 0;
  std::string Alias;
  std::string Title;          // of its item row, "" when it has none
  bool ParentExists = false;  // a row with id ParentId exists
};

// The addresses that no chain of parent links from a top-level namespace
// (parent_id "") reaches: those below a missing parent, in a cycle of
// parent links, or below such a cycle. Ordered by number.
Result<std::vector<AddressFacts>> UnreachableAddresses(const dbutils::Tx& tx);

// The addresses of object type "tree" that have no item row, by number.
Result<std::vector<AddressFacts>> AddressesWithoutItem(const dbutils::Tx& tx);

// An item row and its own parent link.
struct ItemFacts {
  std::string Id;
  std::string ParentId;
  std::string Title;
};

// The item rows whose id names no address, by title.
Result<std::vector<ItemFacts>> ItemsWithoutAddress(const dbutils::Tx& tx);

// The item rows whose parent_id differs from their address row's; ParentId
// is the address row's, the one the views follow.
Result<std::vector<ItemFacts>> ItemParentMismatches(const dbutils::Tx& tx);

// An item id stored in more than one item row; Title is the newest row's.
struct DuplicateItem {
  ItemFacts Item;
  int64_t Rows = 0;
};

// The item ids with more than one row, by title.
Result<std::vector<DuplicateItem>> DuplicateItems(const dbutils::Tx& tx);

// Deletes every item row of `id` but the newest (latest updated_at, then
// the last inserted).
Result<> KeepNewestItemRow(const dbutils::WriteTx& tx, std::string_view id);

// The reference addresses (object type "ref", below the top level: queue
// entries among them) whose object names no address, by number; ParentId is
// where they stand.
Result<std::vector<AddressFacts>> DanglingReferences(const dbutils::Tx& tx);

// Deletes every row of the cursor `c_type` but the first stored, reading the
// table itself rather than its index.
Result<> KeepFirstCursorRow(const dbutils::WriteTx& tx, std::string_view c_type);

// Rebuilds every index from its table (SQLite's REINDEX).
Result<> Reindex(const dbutils::WriteTx& tx);

}  // namespace vintu::store::integrity
