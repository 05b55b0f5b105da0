// The item table: one row per item, keyed by the item's address id. Every
// operation is one statement. The subtree totals are in aggregate.h.
#pragma once

#include "localdb/database_layer.h"

#include <string>
#include <string_view>
#include <vector>

#include "dbutils/transaction.h"
#include "types/error.h"
#include "types/tree_record.h"
#include "types/types.h"

namespace vintu::store::tree {

// Inserts one item row: id, parent, number and alias from `address`, the
// content from `tree_node` but its description, which UpdateDesc stores
// (status and category as their names, times as Unix seconds with the unset
// time -62135596800), created_at and updated_at now. Returns the new row's id.
Result<std::string> CreateNode(const dbutils::WriteTx& tx, const AddressSpaceRecord& address, const TreeRecord& tree_node);

// Writes `tree` into the item row `tree.Id`, but for its description, which
// only UpdateDesc writes, keeping the stored value of every field the record
// leaves empty: texts that are "", numbers and
// durations that are 0, status and category that are "" or "Missing", times
// whose Unix seconds are 0 (an unset time is written as -62135596800). Flags
// are ORed into the stored flags. The address row's copy of the alias is
// written by store::address_space::SetAlias. An id without an item row
// changes nothing and is not an error.
Result<> UpdateNode(const dbutils::WriteTx& tx, const TreeUpdateRecord& tree);

// The item rows of the addresses' ids (only Id is used), in no particular
// order; ids without a row are absent and repeated ids give one record. The
// ids are bound as one parameter. Errors: an id that is not valid UTF-8;
// database errors.
Result<std::vector<TreeRecord>> ListNodesByAddresses(const dbutils::Tx& tx, 
    const std::vector<AddressSpaceRecord>& addresses);

// ListNodesByAddresses of the addresses with these ids.
Result<std::vector<TreeRecord>> ListNodes(const dbutils::Tx& tx, const std::vector<std::string>& ids);

// The item row `address.Id` (only Id is used) without its description (Desc
// stays empty; GetDesc reads it), or NoRows. Only Id, ParentId, NumericId
// and Alias of the address part are filled. Logs
// "Address: <id>" at debug level.
Result<TreeRecord> GetNode(const dbutils::Tx& tx, const AddressSpaceRecord& address);

// Makes every item row whose parent is `addr.Id` a child of `addr.ParentId`.
// The address rows are moved by store::address_space::MoveChildrenToParent.
Result<> MoveChildrenToParent(const dbutils::WriteTx& tx, const ThinAddress& addr);

// Deletes the item row `addr.Id`; a missing row is not an error.
Result<> Delete(const dbutils::WriteTx& tx, const ThinAddress& addr);

// Delete of every id in `ids`, in one statement.
Result<> DeleteNodes(const dbutils::WriteTx& tx, const std::vector<std::string>& ids);

// Inserts the item rows of `records` with statements of many rows each (so
// that the search index is written a few times, not once per row), in the
// order given, with every field as CreateNode writes it but the
// records' own CreatedAt and UpdatedAt, and each with the number of the
// address whose id is its Id (so the addresses are created first).
// Descriptions are not written: the search index reads an item's
// description when its row is inserted, so CreateDescs comes first.
// Errors: database errors.
Result<> CreateNodes(const dbutils::WriteTx& tx, const std::vector<TreeRecord>& records);

// Inserts the descriptions of the `records` that have one (Id, Desc), many
// to a statement, whether or not their items exist yet. Errors: a description stored already
// (UNIQUE constraint); database errors.
Result<> CreateDescs(const dbutils::WriteTx& tx, const std::vector<TreeRecord>& records);

// Sets the description of the item `id` to `desc`, which may be empty. A
// missing row is not an error.
Result<> UpdateDesc(const dbutils::WriteTx& tx, std::string_view id, std::string_view desc);

// The description of the item `id`, or NoRows.
Result<std::string> GetDesc(const dbutils::Tx& tx, std::string_view id);

// Flips flag bit `bit` (0 is the lowest) of the item `id`, leaving the other
// bits. A missing row is not an error. Errors: `bit` outside 0..62 ("flag bit
// out of range: <bit>"), nothing written.
Result<> ToggleFlag(const dbutils::WriteTx& tx, std::string_view id, int bit);

// Resets flags, logged, estimate, difficulty and prio of the item `id` to 0
// and status and category to "MissingStatus" and "MissingCat". Title,
// description, alias, tag, message and times stay. A missing row is not an
// error.
Result<> Clear(const dbutils::WriteTx& tx, std::string_view id);

// Sets the parent_id of the item row `id` to `parent_id`, keeping the item
// table's copy of the link equal to the address row's. A missing row is not an error.
Result<> SetParent(const dbutils::WriteTx& tx, std::string_view id, std::string_view parent_id);

}  // namespace vintu::store::tree
