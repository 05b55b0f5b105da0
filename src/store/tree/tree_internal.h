// Row reading shared by the item-table statements.
#pragma once

#include "localdb/database_layer.h"

#include "dbutils/dbutils.h"
#include "types/tree_record.h"

namespace vintu::store::tree {

// The 19 columns of tree as every item statement selects them, in table
// order, starting at column `first`: Id,
// ParentId, NumericId and Alias of the address part, then every item field;
// status and category through ParseStatus and ParseCategory.
TreeRecord ReadTreeRecord(const dbutils::Statement& stmt, int first = 0);
// The same into `r`, every field assigned: its strings keep their storage.
void ReadTreeRecordInto(const dbutils::Statement& stmt, int first, TreeRecord& r);

// ReadTreeRecord from column 0: the row reader of QueryOne and QueryAll.
TreeRecord ReadTreeRow(const dbutils::Statement& stmt);

// The 12 columns of an item a view shows, starting at column `first`: id,
// alias, title, the description, status, logged, prio, difficulty, estimate,
// category, tag and flags; the record's other fields are left empty.
TreeRecord ReadItemContent(const dbutils::Statement& stmt, int first);

// The four columns of an address a tree is built from, starting at column
// `first`: id, parent_id, numeric_id and created_at; the record's other
// fields are left empty.
AddressSpaceRecord ReadAddressLink(const dbutils::Statement& stmt, int first);

}  // namespace vintu::store::tree
