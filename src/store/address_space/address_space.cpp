/*
 * Runs the address-space and cursor statements against SQLite through dbutils. Each function binds
 * its arguments into one fixed SQL text and passes it to Exec, QueryOne or QueryAll, with Required
 * turning a missing row into an error. Readers take a Tx and writers a WriteTx. CreateAddress
 * alone chains two statements: it reads the parent's tln_id and then inserts the child.
 */
#include "store/address_space/address_space.h"

#include "dbutils/json_array.h"
#include "dbutils/query.h"
#include "logger/logger.h"
#include "store/address_space/address_space_internal.h"
#include "types/time.h"
#include "types/uuid.h"

namespace vintu::store::address_space {
namespace {

using dbutils::QueryOne;
using dbutils::Required;

constexpr char kLoadCursorSql[] = "SELECT cursor FROM cursors WHERE type = $1 LIMIT 1";
// NOT INDEXED makes SQLite scan the table rather than use an index on type.
constexpr char kCountCursorRowsSql[] = "SELECT count(*) FROM cursors NOT INDEXED WHERE type = $1";
constexpr char kAnyAddressSql[] = "SELECT EXISTS (SELECT 1 FROM address_space)";
constexpr char kInitCursorSql[] = "INSERT INTO cursors (type, cursor) VALUES ($1, $2)";
constexpr char kUpdateCursorSql[] = "UPDATE cursors SET cursor = $1 WHERE type = $2";
constexpr char kTlnSql[] = "SELECT tln_id FROM address_space WHERE id = $1";
// Passing NULL for numeric_id lets the database assign the next number, and RETURNING hands it
// back in the same statement.
constexpr char kInsertChildSql[] =
    "INSERT INTO address_space (id, parent_id, tln_id, numeric_id, object_type, object_id, "
    "alias, special, created_at, updated_at) VALUES ($1, $2, $3, NULL, $4, $5, $6, $7, $8, $9) "
    "RETURNING numeric_id";
constexpr char kInsertChildrenHeadSql[] =
    "INSERT INTO address_space (id, parent_id, tln_id, numeric_id, object_type, object_id, "
    "alias, special, created_at, updated_at) VALUES ";
// InsertRows follows the head with one copy of this text per record, and the nine placeholders
// must match kInsertChildrenRowParams and the nine values BindFrom binds.
constexpr char kInsertChildrenRowSql[] = "(?, ?, ?, NULL, ?, ?, ?, ?, ?, ?)";
constexpr int kInsertChildrenRowParams = 9;
// Numbers come from AUTOINCREMENT: above the sequence and every number in
// use.
constexpr char kLastNumberSql[] =
    "SELECT max(IFNULL((SELECT seq FROM sqlite_sequence WHERE name = 'address_space'), 0),"
    " IFNULL((SELECT max(numeric_id) FROM address_space), 0))";
// A top-level row gets an empty parent_id and, through $2, its own id as tln_id; without RETURNING
// its assigned number is never read back.
constexpr char kInsertTopSql[] =
    "INSERT INTO address_space (id, parent_id, tln_id, numeric_id, object_type, object_id, "
    "alias, special, created_at, updated_at) VALUES ($1, '', $2, NULL, $3, $4, $5, $6, $7, $8)";

}  // namespace

// Reads columns in the order every address SELECT here and in queries.cpp uses, so changing a
// SELECT list means changing this order too.
AddressSpaceRecord ReadAddressRecord(const dbutils::Statement& stmt, int first) {
  AddressSpaceRecord r;
  r.Id = dbutils::GetString(stmt, first + 0);
  r.ParentId = dbutils::GetString(stmt, first + 1);
  r.TlnId = dbutils::GetString(stmt, first + 2);
  r.NumericId = dbutils::GetInt(stmt, first + 3);
  r.ObjectType = dbutils::GetString(stmt, first + 4);
  r.ObjectId = dbutils::GetString(stmt, first + 5);
  r.Alias = dbutils::GetString(stmt, first + 6);
  r.Special = dbutils::GetInt(stmt, first + 7);
  r.CreatedAt = dbutils::GetTime(stmt, first + 8);
  r.UpdatedAt = dbutils::GetTime(stmt, first + 9);
  return r;
}

AddressSpaceRecord ReadAddressRow(const dbutils::Statement& stmt) {
  return ReadAddressRecord(stmt, 0);
}

Result<std::string> LoadCursor(const dbutils::Tx& tx, std::string_view c_type) {
  // The error is logged only when the query itself fails; an absent row passes through, and
  // Required turns it into an error afterwards.
  auto cursor = QueryOne<std::string>(tx, kLoadCursorSql, c_type);
  if (!cursor) logger::LogError("Could not load cursor", cursor.error());
  return Required(std::move(cursor));
}

Result<int64_t> CountCursorRows(const dbutils::Tx& tx, std::string_view c_type) {
  auto count = QueryOne<int64_t>(tx, kCountCursorRowsSql, c_type);
  if (!count) return std::unexpected(count.error());
  // count(*) always yields one row, so the fallback 0 applies only if the result comes back empty.
  return count->value_or(0);
}

Result<bool> AnyAddress(const dbutils::Tx& tx) {
  auto any = QueryOne<bool>(tx, kAnyAddressSql);
  if (!any) return std::unexpected(any.error());
  return any->value_or(false);
}

Result<> InitCursor(const dbutils::WriteTx& tx, std::string_view cursor_id,
                    std::string_view c_type) {
  // The SQL takes type as $1 and the cursor as $2, the reverse of this function's parameter order.
  auto done = dbutils::Exec(tx, kInitCursorSql, c_type, cursor_id);
  if (!done) return done;
  // Changes is read right after the insert so it refers to this statement; zero changes only warns
  // and the call still succeeds.
  if (dbutils::Changes(tx) == 0) logger::Warnf("no rows were affected when initing cursor");
  return {};
}

Result<> UpdateCursor(const dbutils::WriteTx& tx, std::string_view cursor_id,
                      std::string_view c_type) {
  auto done = dbutils::Exec(tx, kUpdateCursorSql, cursor_id, c_type);
  if (!done) return done;
  if (dbutils::Changes(tx) == 0) logger::Warnf("no rows were affected when updating cursor");
  return {};
}

Result<std::string> GetTopLevelNamespaceFromId(const dbutils::Tx& tx, std::string_view id) {
  return Required(QueryOne<std::string>(tx, kTlnSql, id));
}

Result<AddressSpaceRecord> CreateAddress(const dbutils::WriteTx& tx, AddressSpaceRecord address) {
  if (address.Id.empty()) address.Id = NewUuid();
  Time created = Now();
  Time updated = Now();

  if (!address.ParentId.empty()) {
    // Looking up the parent first means an unknown ParentId fails with the lookup's error before
    // anything is inserted.
    auto tln = GetTopLevelNamespaceFromId(tx, address.ParentId);
    if (!tln) return std::unexpected(tln.error());
    // The child's tln_id is copied from its parent, so each descendant carries the namespace of
    // its top-level ancestor.
    auto number = Required(QueryOne<int64_t>(tx, kInsertChildSql, address.Id, address.ParentId,
                                             *tln, address.ObjectType, address.ObjectId,
                                             address.Alias, address.Special, created, updated));
    if (!number) return std::unexpected(number.error());
    address.NumericId = *number;
    return address;
  }

  // address.Id is bound twice, as id and as tln_id; NumericId stays as the caller passed it
  // because this insert returns nothing.
  auto done = dbutils::Exec(tx, kInsertTopSql, address.Id, address.Id, address.ObjectType,
                            address.ObjectId, address.Alias, address.Special, created, updated);
  if (!done) return std::unexpected(done.error());
  address.TlnId = address.Id;
  return address;
}

Result<> CreateAddresses(const dbutils::WriteTx& tx,
                         const std::vector<AddressSpaceRecord>& addresses) {
  // One timestamp serves the whole batch, so every row gets the same created_at and updated_at.
  const Time now = Now();
  return dbutils::InsertRows(
      tx, kInsertChildrenHeadSql, kInsertChildrenRowSql, "", kInsertChildrenRowParams, addresses,
      [now](dbutils::Statement& stmt, int first, const AddressSpaceRecord& a) {
        using K = dbutils::KeptText;
        // BindFrom starts at `first`, the index of this record's first placeholder, and binds its
        // nine values in column order.
        return dbutils::BindFrom(stmt, first, K{a.Id}, K{a.ParentId}, K{a.TlnId},
                                 K{a.ObjectType}, K{a.ObjectId}, K{a.Alias}, a.Special, now, now);
      });
}

// Example: a sequence standing at 7 with a largest numeric_id of 5 gives 7; an empty table with no
// sequence row gives 0.
Result<int64_t> LastNumber(const dbutils::Tx& tx) {
  return Required(QueryOne<int64_t>(tx, kLastNumberSql));
}

Result<int64_t> CreateAddressId(const dbutils::WriteTx& tx, AddressSpaceRecord address) {
  // For a top-level namespace CreateAddress leaves NumericId untouched, so this returns whatever
  // value the caller set.
  auto created = CreateAddress(tx, std::move(address));
  if (!created) return std::unexpected(created.error());
  return created->NumericId;
}

namespace {

constexpr char kGetParentSql[] = "SELECT parent_id FROM address_space WHERE id = $1";
constexpr char kFindByAliasSql[] =
    "SELECT id FROM address_space WHERE parent_id = $1 AND alias = $2 "
    "ORDER BY numeric_id LIMIT 1";
constexpr char kFindByNumberSql[] =
    "SELECT id FROM address_space WHERE parent_id = $1 AND numeric_id = $2 LIMIT 1";
constexpr char kImmediateChildSql[] =
    "SELECT id, parent_id FROM address_space WHERE parent_id = $1 "
    "ORDER BY created_at, numeric_id LIMIT 1";
constexpr char kGetAddressSql[] =
    "SELECT id, parent_id, tln_id, numeric_id, object_type, object_id, alias, special, "
    "created_at, updated_at FROM address_space WHERE id = $1";
constexpr char kThinAddressSql[] = "SELECT id, parent_id FROM address_space WHERE id = $1";
constexpr char kDeleteAddressSql[] = "DELETE FROM address_space WHERE id = $1";
constexpr char kDeleteAddressesSql[] =
    "DELETE FROM address_space WHERE id IN (SELECT value FROM json_each($1))";
constexpr char kMoveChildrenSql[] = "UPDATE address_space SET parent_id = $1 WHERE parent_id = $2";
constexpr char kSetParentSql[] = "UPDATE address_space SET parent_id = $1 WHERE id = $2";
constexpr char kSetAliasSql[] = "UPDATE address_space SET alias = $1 WHERE id = $2";

// (id, parent_id) as a ThinAddress with RowNum 0.
ThinAddress readThin(const dbutils::Statement& stmt) {
  return ThinAddress{0, dbutils::GetString(stmt, 0), dbutils::GetString(stmt, 1)};
}

}  // namespace

Result<std::string> Find(const dbutils::Tx& tx, std::string_view alias, int64_t number,
                         std::string_view parent_id) {
  // The dot aliases are checked first, so `number` is ignored for them, and "." returns
  // `parent_id` even when no such row exists.
  if (alias == "..") return GetParent(tx, parent_id);
  if (alias == ".") return std::string(parent_id);
  if (!parent_id.empty()) logger::Debugf("Parent address: {}", parent_id);
  // Only an empty alias selects by number; a non-empty alias never consults `number`. Number 0
  // matches nothing, since AUTOINCREMENT numbers start at 1.
  if (alias.empty()) return Required(QueryOne<std::string>(tx, kFindByNumberSql, parent_id, number));
  // ORDER BY numeric_id LIMIT 1 settles duplicate aliases among siblings in favour of the lowest
  // number.
  return Required(QueryOne<std::string>(tx, kFindByAliasSql, parent_id, alias));
}

Result<std::string> GetParent(const dbutils::Tx& tx, std::string_view cursor_id) {
  return Required(QueryOne<std::string>(tx, kGetParentSql, cursor_id));
}

Result<std::optional<ThinAddress>> GetImmediateChild(const dbutils::Tx& tx, std::string_view id) {
  return QueryOne(tx, kImmediateChildSql, readThin, id);
}

Result<AddressSpaceRecord> GetAddress(const dbutils::Tx& tx, std::string_view id) {
  // This is wrapped in Required, so a missing row is an error here, while GetThinAddress returns
  // the bare optional.
  return Required(QueryOne(tx, kGetAddressSql, ReadAddressRow, id));
}

Result<std::optional<ThinAddress>> GetThinAddress(const dbutils::Tx& tx, std::string_view id) {
  return QueryOne(tx, kThinAddressSql, readThin, id);
}

Result<> DeleteAddress(const dbutils::WriteTx& tx, const ThinAddress& addr) {
  return dbutils::Exec(tx, kDeleteAddressSql, addr.Id);
}

Result<> DeleteAddresses(const dbutils::WriteTx& tx, const std::vector<std::string>& ids) {
  // The ids travel as one JSON array parameter expanded by json_each, so the SQL text is the same
  // however many ids there are.
  auto list = dbutils::ToJsonArray(ids);
  if (!list) return std::unexpected(list.error());
  return dbutils::Exec(tx, kDeleteAddressesSql, *list);
}

Result<> MoveChildrenToParent(const dbutils::WriteTx& tx, const ThinAddress& addr) {
  // The new parent, addr.ParentId, is $1 and the old one, addr.Id, is $2.
  return dbutils::Exec(tx, kMoveChildrenSql, addr.ParentId, addr.Id);
}

Result<> SetParent(const dbutils::WriteTx& tx, std::string_view id, std::string_view parent_id) {
  return dbutils::Exec(tx, kSetParentSql, parent_id, id);
}

Result<> SetAlias(const dbutils::WriteTx& tx, std::string_view id, std::string_view alias) {
  return dbutils::Exec(tx, kSetAliasSql, alias, id);
}

}  // namespace vintu::store::address_space
