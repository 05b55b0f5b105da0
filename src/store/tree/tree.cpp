/*
 * Reads and writes the item rows of the tree table and their texts in the descs table, one SQL
 * statement per call. The row readers turn a run of statement columns, starting at a given offset,
 * into a TreeRecord or an AddressSpaceRecord, so any SELECT that uses them must list its columns
 * in the reader's order. The writers bind record fields as positional parameters. The batch
 * inserts go through dbutils::InsertRows with one placeholder group per record. Calls that take
 * many ids pass them as a single JSON array, which json_each expands inside the statement.
 */
#include "store/tree/tree.h"

#include <fmt/format.h>

#include "dbutils/query.h"
#include "dbutils/json_array.h"
#include "logger/logger.h"
#include "store/tree/tree_internal.h"
#include "types/time.h"

namespace vintu::store::tree {
namespace {

// Eighteen parameters in column order; RETURNING hands back the stored id as the single value that
// QueryOne reads.
constexpr char kCreateNodeSql[] =
    "INSERT INTO tree (id, parent_id, numeric_id, alias, title, status, logged, prio, "
    "difficulty, estimate, category, tag, message, flags, time_opened, time_closed, created_at, "
    "updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, "
    "$17, $18) RETURNING id";

}  // namespace

// Reads 19 consecutive columns from `first` in the order of kListNodesSql and kGetNodeSql; assign
// reuses each string's existing buffer when a record is filled again.
void ReadTreeRecordInto(const dbutils::Statement& stmt, int first, TreeRecord& r) {
  r.Id.assign(dbutils::GetText(stmt, first + 0));
  r.ParentId.assign(dbutils::GetText(stmt, first + 1));
  r.NumericId = dbutils::GetInt(stmt, first + 2);
  r.Alias.assign(dbutils::GetText(stmt, first + 3));
  r.Title.assign(dbutils::GetText(stmt, first + 4));
  r.Desc.assign(dbutils::GetText(stmt, first + 5));
  // Status and category are stored as their names and parsed back here; the writers use ToString.
  r.Status = ParseStatus(dbutils::GetText(stmt, first + 6));
  r.Logged = dbutils::GetDuration(stmt, first + 7);
  r.Prio = dbutils::GetInt(stmt, first + 8);
  r.Difficulty = dbutils::GetInt(stmt, first + 9);
  r.Estimate = dbutils::GetDuration(stmt, first + 10);
  r.Category = ParseCategory(dbutils::GetText(stmt, first + 11));
  r.Tag.assign(dbutils::GetText(stmt, first + 12));
  r.Message.assign(dbutils::GetText(stmt, first + 13));
  r.Flags = dbutils::GetInt(stmt, first + 14);
  r.TimeOpened = dbutils::GetTime(stmt, first + 15);
  r.TimeClosed = dbutils::GetTime(stmt, first + 16);
  r.CreatedAt = dbutils::GetTime(stmt, first + 17);
  r.UpdatedAt = dbutils::GetTime(stmt, first + 18);
}

TreeRecord ReadTreeRecord(const dbutils::Statement& stmt, int first) {
  TreeRecord r;
  ReadTreeRecordInto(stmt, first, r);
  return r;
}

// The row reader passed to QueryOne and QueryAll when the record's columns start at column 0.
TreeRecord ReadTreeRow(const dbutils::Statement& stmt) { return ReadTreeRecord(stmt, 0); }

// Reads 12 columns: id, alias, title, description, status, logged, prio, difficulty, estimate,
// category, tag and flags. This is the layout that kSubtreeSql puts at column 5. ParentId,
// NumericId, the message and the times keep their defaults.
TreeRecord ReadItemContent(const dbutils::Statement& stmt, int first) {
  TreeRecord r;
  r.Id = dbutils::GetString(stmt, first + 0);
  r.Alias = dbutils::GetString(stmt, first + 1);
  r.Title = dbutils::GetString(stmt, first + 2);
  r.Desc = dbutils::GetString(stmt, first + 3);
  r.Status = ParseStatus(dbutils::GetText(stmt, first + 4));
  r.Logged = dbutils::GetDuration(stmt, first + 5);
  r.Prio = dbutils::GetInt(stmt, first + 6);
  r.Difficulty = dbutils::GetInt(stmt, first + 7);
  r.Estimate = dbutils::GetDuration(stmt, first + 8);
  r.Category = ParseCategory(dbutils::GetText(stmt, first + 9));
  r.Tag = dbutils::GetString(stmt, first + 10);
  r.Flags = dbutils::GetInt(stmt, first + 11);
  return r;
}

// Reads four columns: id, parent, number and creation time, as kSubtreeSql places them from column
// 1.
AddressSpaceRecord ReadAddressLink(const dbutils::Statement& stmt, int first) {
  AddressSpaceRecord r;
  r.Id = dbutils::GetString(stmt, first + 0);
  r.ParentId = dbutils::GetString(stmt, first + 1);
  r.NumericId = dbutils::GetInt(stmt, first + 2);
  r.CreatedAt = dbutils::GetTime(stmt, first + 3);
  return r;
}

Result<std::string> CreateNode(const dbutils::WriteTx& tx, const AddressSpaceRecord& address,
                               const TreeRecord& tree_node) {
  // The description is not part of the insert; it is written only through descs.
  return dbutils::Required(dbutils::QueryOne<std::string>(
      tx, kCreateNodeSql, address.Id, address.ParentId, address.NumericId, address.Alias,
      tree_node.Title, ToString(tree_node.Status), tree_node.Logged, tree_node.Prio,
      tree_node.Difficulty, tree_node.Estimate, ToString(tree_node.Category), tree_node.Tag,
      tree_node.Message, tree_node.Flags, tree_node.TimeOpened, tree_node.TimeClosed, Now(),
      Now()));
}

namespace {

// NULLIF turns the "keep" value of each field into NULL, and IFNULL then
// keeps the stored value.
constexpr char kUpdateNodeSql[] =
    "UPDATE tree SET"
    " alias = IFNULL(NULLIF($1, ''), alias),"
    " title = IFNULL(NULLIF($2, ''), title),"
    " prio = IFNULL(NULLIF($3, 0), prio),"
    " difficulty = IFNULL(NULLIF($4, 0), difficulty),"
    " estimate = IFNULL(NULLIF($5, 0), estimate),"
    " logged = IFNULL(NULLIF($6, 0), logged),"
    " category = IFNULL(NULLIF(NULLIF($7, 'Missing'), ''), category),"
    " status = IFNULL(NULLIF(NULLIF($8, 'Missing'), ''), status),"
    " tag = IFNULL(NULLIF($9, ''), tag),"
    " message = IFNULL(NULLIF($10, ''), message),"
    " flags = IFNULL(flags, 0) | $11,"
    " time_opened = IFNULL(NULLIF($12, 0), time_opened),"
    " time_closed = IFNULL(NULLIF($13, 0), time_closed)"
    " WHERE id = $14";

}  // namespace

// Arguments follow $1..$14. For example, Prio 0 becomes NULL through NULLIF, and IFNULL keeps the
// stored prio; Prio 3 stores 3. Flags are ORed in (stored 0b0101 | 0b0010 = 0b0111), so this call
// can set bits but never clear them.
Result<> UpdateNode(const dbutils::WriteTx& tx, const TreeUpdateRecord& tree) {
  return dbutils::Exec(tx, kUpdateNodeSql, tree.Alias, tree.Title, tree.Prio, tree.Difficulty,
                       tree.Estimate, tree.Logged, tree.Category, tree.Status, tree.Tag,
                       tree.Message, tree.Flags, tree.TimeOpened, tree.TimeClosed, tree.Id);
}

namespace {

// The LEFT JOIN keeps items that have no description, and IFNULL gives them ''. The columns follow
// ReadTreeRecordInto from offset 0.
constexpr char kListNodesSql[] =
    "SELECT t.id, t.parent_id, t.numeric_id, t.alias, t.title, IFNULL(d.desc, ''), t.status,"
    " t.logged, t.prio, t.difficulty, t.estimate, t.category, t.tag, t.message, t.flags,"
    " t.time_opened, t.time_closed, t.created_at, t.updated_at"
    " FROM tree t LEFT JOIN descs d ON d.id = t.id"
    " WHERE t.id IN (SELECT value FROM json_each($1))";

}  // namespace

Result<std::vector<TreeRecord>> ListNodes(const dbutils::Tx& tx,
                                          const std::vector<std::string>& ids) {
  // Building the array can fail; that error is returned before any query runs.
  auto list = dbutils::ToJsonArray(ids);
  if (!list) return std::unexpected(list.error());
  return dbutils::QueryAll(tx, kListNodesSql, ReadTreeRow, *list);
}

Result<std::vector<TreeRecord>> ListNodesByAddresses(
    const dbutils::Tx& tx, const std::vector<AddressSpaceRecord>& addresses) {
  std::vector<std::string> ids;
  ids.reserve(addresses.size());
  for (const AddressSpaceRecord& a : addresses) ids.push_back(a.Id);
  return ListNodes(tx, ids);
}

namespace {

// The description is left out: an item's fields are read and written
// without its text, which UpdateDesc and GetDesc handle.
constexpr char kGetNodeSql[] =
    "SELECT id, parent_id, numeric_id, alias, title, '', status, logged, prio, difficulty, "
    "estimate, category, tag, message, flags, time_opened, time_closed, created_at, updated_at "
    "FROM tree WHERE id = $1";
// $1 is the new parent and $2 the old one.
constexpr char kMoveChildrenSql[] = "UPDATE tree SET parent_id = $1 WHERE parent_id = $2";
constexpr char kSetParentSql[] = "UPDATE tree SET parent_id = $1 WHERE id = $2";
constexpr char kDeleteSql[] = "DELETE FROM tree WHERE id = $1";
constexpr char kDeleteNodesSql[] = "DELETE FROM tree WHERE id IN (SELECT value FROM json_each($1))";
// Each VALUES row has 17 columns and no number. numeric_id is looked up from address_space by
// column1 (the id), so a missing address row leaves it NULL.
constexpr char kCreateNodesHeadSql[] =
    "INSERT INTO tree (id, parent_id, numeric_id, alias, title, status, logged, prio, "
    "difficulty, estimate, category, tag, message, flags, time_opened, time_closed, created_at, "
    "updated_at)"
    " SELECT column1, column2, (SELECT numeric_id FROM address_space WHERE id = column1),"
    " column3, column4, column5, column6, column7, column8, column9, column10, column11,"
    " column12, column13, column14, column15, column16, column17 FROM (VALUES ";
// The 17 placeholders must match kCreateNodesRowParams and the 17 values that CreateNodes binds
// for each record.
constexpr char kCreateNodesRowSql[] = "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr char kCreateNodesTailSql[] = ")";
constexpr int kCreateNodesRowParams = 17;
constexpr char kCreateDescsHeadSql[] = "INSERT INTO descs (id, desc) VALUES ";
constexpr char kCreateDescsRowSql[] = "(?, ?)";
constexpr int kCreateDescsRowParams = 2;
// Selecting from tree means only an id that has an item row gets a description; LIMIT 1 gives one
// row even when the id has several tree rows. On conflict, the existing text is replaced.
constexpr char kUpdateDescSql[] =
    "INSERT INTO descs (id, desc) SELECT id, $1 FROM tree WHERE id = $2 LIMIT 1"
    " ON CONFLICT (id) DO UPDATE SET desc = excluded.desc";
// An item without a description gives '', while an id with no item row gives no row at all.
constexpr char kGetDescSql[] =
    "SELECT IFNULL(d.desc, '') FROM tree t LEFT JOIN descs d ON d.id = t.id WHERE t.id = $1 LIMIT 1";
// flags XOR m, with m = 1 << $1, in the operators SQLite has.
constexpr char kToggleFlagSql[] =
    "UPDATE tree SET flags = ~(IFNULL(flags, 0) & (1 << $1)) & (IFNULL(flags, 0) | (1 << $1))"
    " WHERE id = $2";
constexpr char kClearSql[] =
    "UPDATE tree SET flags = 0, logged = 0, estimate = 0, status = 'MissingStatus',"
    " difficulty = 0, prio = 0, category = 'MissingCat' WHERE id = $1";

// The highest bit whose mask is a positive 64-bit integer.
constexpr int kMaxFlagBit = 62;

}  // namespace

Result<TreeRecord> GetNode(const dbutils::Tx& tx, const AddressSpaceRecord& address) {
  logger::Debugf("Address: {}", address.Id);
  return dbutils::Required(dbutils::QueryOne(tx, kGetNodeSql, ReadTreeRow, address.Id));
}

Result<> MoveChildrenToParent(const dbutils::WriteTx& tx, const ThinAddress& addr) {
  return dbutils::Exec(tx, kMoveChildrenSql, addr.ParentId, addr.Id);
}

Result<> Delete(const dbutils::WriteTx& tx, const ThinAddress& addr) {
  return dbutils::Exec(tx, kDeleteSql, addr.Id);
}

Result<> DeleteNodes(const dbutils::WriteTx& tx, const std::vector<std::string>& ids) {
  auto list = dbutils::ToJsonArray(ids);
  if (!list) return std::unexpected(list.error());
  return dbutils::Exec(tx, kDeleteNodesSql, *list);
}

Result<> CreateNodes(const dbutils::WriteTx& tx, const std::vector<TreeRecord>& records) {
  return dbutils::InsertRows(
      tx, kCreateNodesHeadSql, kCreateNodesRowSql, kCreateNodesTailSql, kCreateNodesRowParams,
      records, [](dbutils::Statement& stmt, int first, const TreeRecord& r) {
        using K = dbutils::KeptText;
        // Values are bound in the VALUES row's column order: id, parent, alias, title, status,
        // logged, prio, difficulty, estimate, category, tag, message, flags, opened, closed,
        // created, updated.
        return dbutils::BindFrom(stmt, first, K{r.Id}, K{r.ParentId}, K{r.Alias}, K{r.Title},
                                 K{ToString(r.Status)}, r.Logged, r.Prio, r.Difficulty,
                                 r.Estimate, K{ToString(r.Category)}, K{r.Tag}, K{r.Message},
                                 r.Flags, r.TimeOpened, r.TimeClosed, r.CreatedAt, r.UpdatedAt);
      });
}

Result<> CreateDescs(const dbutils::WriteTx& tx, const std::vector<TreeRecord>& records) {
  // Only records with non-empty text are inserted; the pointers refer into `records` and are used
  // only during this call.
  std::vector<const TreeRecord*> described;
  for (const TreeRecord& r : records) {
    if (!r.Desc.empty()) described.push_back(&r);
  }
  // The empty tail means the statement ends right after the last row group.
  return dbutils::InsertRows(tx, kCreateDescsHeadSql, kCreateDescsRowSql, "", kCreateDescsRowParams,
                             described,
                             [](dbutils::Statement& stmt, int first, const TreeRecord* r) {
                               return dbutils::BindFrom(stmt, first, dbutils::KeptText{r->Id},
                                                        dbutils::KeptText{r->Desc});
                             });
}

Result<> UpdateDesc(const dbutils::WriteTx& tx, std::string_view id, std::string_view desc) {
  // The description is bound first because the SQL takes it as $1 and the id as $2.
  return dbutils::Exec(tx, kUpdateDescSql, desc, id);
}

Result<std::string> GetDesc(const dbutils::Tx& tx, std::string_view id) {
  return dbutils::Required(dbutils::QueryOne<std::string>(tx, kGetDescSql, id));
}

Result<> ToggleFlag(const dbutils::WriteTx& tx, std::string_view id, int bit) {
  // The check runs before any write. Example of the SQL: with flags 0b0110 and bit 1, the mask is
  // 0b0010; ~(f&m) & (f|m) gives 0b0100.
  if (bit < 0 || bit > kMaxFlagBit) return Fail(fmt::format("flag bit out of range: {}", bit));
  return dbutils::Exec(tx, kToggleFlagSql, bit, id);
}

Result<> Clear(const dbutils::WriteTx& tx, std::string_view id) {
  return dbutils::Exec(tx, kClearSql, id);
}

Result<> SetParent(const dbutils::WriteTx& tx, std::string_view id, std::string_view parent_id) {
  // parent_id is bound as $1 and id as $2, as the SQL expects.
  return dbutils::Exec(tx, kSetParentSql, parent_id, id);
}

}  // namespace vintu::store::tree
