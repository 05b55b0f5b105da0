#include "store/address_space/address_space.h"

#include "dbutils/dbutils.h"
#include "logger/logger.h"
#include "store/address_space/address_space_internal.h"
#include "types/time.h"
#include "types/uuid.h"

namespace vintu::store::address_space {
namespace {

constexpr char kLoadCursorSql[] = "SELECT cursor FROM cursors WHERE type = $1 LIMIT 1";
constexpr char kCountCursorRowsSql[] = "SELECT count(*) FROM cursors NOT INDEXED WHERE type = $1";
constexpr char kAnyAddressSql[] = "SELECT EXISTS (SELECT 1 FROM address_space)";
constexpr char kInitCursorSql[] = "INSERT INTO cursors (type, cursor) VALUES ($1, $2)";
constexpr char kUpdateCursorSql[] = "UPDATE cursors SET cursor = $1 WHERE type = $2";
constexpr char kTlnSql[] = "SELECT tln_id FROM address_space WHERE id = $1";
constexpr char kInsertChildSql[] =
    "INSERT INTO address_space (id, parent_id, tln_id, numeric_id, object_type, object_id, "
    "alias, special, created_at, updated_at) VALUES ($1, $2, $3, NULL, $4, $5, $6, $7, $8, $9) "
    "RETURNING id, numeric_id";
constexpr char kInsertTopSql[] =
    "INSERT INTO address_space (id, parent_id, tln_id, numeric_id, object_type, object_id, "
    "alias, special, created_at, updated_at) VALUES ($1, '', $2, NULL, $3, $4, $5, $6, $7, $8)";

}  // namespace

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

Result<std::vector<AddressSpaceRecord>> ReadAddresses(dbutils::Statement& stmt) {
  std::vector<AddressSpaceRecord> out;
  for (;;) {
    auto row = stmt.Step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return out;
    out.push_back(ReadAddressRecord(stmt));
  }
}

Result<std::string> LoadCursor(std::string_view c_type) {
  auto stmt = dbutils::Statement::Prepare(kLoadCursorSql);
  if (!stmt) {
    logger::LogError("Could not load cursor", stmt.error());
    return std::unexpected(stmt.error());
  }
  stmt->BindText(1, c_type);
  auto row = stmt->Step();
  if (!row) {
    logger::LogError("Could not load cursor", row.error());
    return std::unexpected(row.error());
  }
  if (!*row) return std::unexpected(NoRows());
  return dbutils::GetString(*stmt, 0);
}

Result<int64_t> CountCursorRows(std::string_view c_type) {
  auto stmt = dbutils::Statement::Prepare(kCountCursorRowsSql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindText(1, c_type);
  auto row = stmt->Step();
  if (!row) return std::unexpected(row.error());
  return *row ? dbutils::GetInt(*stmt, 0) : 0;
}

Result<bool> AnyAddress() {
  auto stmt = dbutils::Statement::Prepare(kAnyAddressSql);
  if (!stmt) return std::unexpected(stmt.error());
  auto row = stmt->Step();
  if (!row) return std::unexpected(row.error());
  return *row && dbutils::GetInt(*stmt, 0) != 0;
}

Result<> InitCursor(std::string_view cursor_id, std::string_view c_type) {
  auto stmt = dbutils::Statement::Prepare(kInitCursorSql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindText(1, c_type);
  stmt->BindText(2, cursor_id);
  auto done = stmt->Exec();
  if (!done) return done;
  if (dbutils::Changes() == 0) logger::Warnf("no rows were affected when initing cursor");
  return {};
}

Result<> UpdateCursor(std::string_view cursor_id, std::string_view c_type) {
  auto stmt = dbutils::Statement::Prepare(kUpdateCursorSql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindText(1, cursor_id);
  stmt->BindText(2, c_type);
  auto done = stmt->Exec();
  if (!done) return done;
  if (dbutils::Changes() == 0) logger::Warnf("no rows were affected when updating cursor");
  return {};
}

Result<std::string> GetTopLevelNamespaceFromId(std::string_view id) {
  auto stmt = dbutils::Statement::Prepare(kTlnSql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindText(1, id);
  auto row = stmt->Step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(NoRows());
  return dbutils::GetString(*stmt, 0);
}

Result<AddressSpaceRecord> CreateAddress(AddressSpaceRecord address) {
  if (address.Id.empty()) address.Id = NewUuid();
  Time created = Now();
  Time updated = Now();

  if (!address.ParentId.empty()) {
    auto tln = GetTopLevelNamespaceFromId(address.ParentId);
    if (!tln) return std::unexpected(tln.error());
    auto stmt = dbutils::Statement::Prepare(kInsertChildSql);
    if (!stmt) return std::unexpected(stmt.error());
    stmt->BindText(1, address.Id);
    stmt->BindText(2, address.ParentId);
    stmt->BindText(3, *tln);
    stmt->BindText(4, address.ObjectType);
    stmt->BindText(5, address.ObjectId);
    stmt->BindText(6, address.Alias);
    stmt->BindInt(7, address.Special);
    stmt->BindTime(8, created);
    stmt->BindTime(9, updated);
    auto row = stmt->Step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return std::unexpected(NoRows());
    address.NumericId = dbutils::GetInt(*stmt, 1);
    auto rest = stmt->Exec();
    if (!rest) return std::unexpected(rest.error());
    return address;
  }

  auto stmt = dbutils::Statement::Prepare(kInsertTopSql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindText(1, address.Id);
  stmt->BindText(2, address.Id);
  stmt->BindText(3, address.ObjectType);
  stmt->BindText(4, address.ObjectId);
  stmt->BindText(5, address.Alias);
  stmt->BindInt(6, address.Special);
  stmt->BindTime(7, created);
  stmt->BindTime(8, updated);
  auto done = stmt->Exec();
  if (!done) return std::unexpected(done.error());
  address.TlnId = address.Id;
  return address;
}

Result<int64_t> CreateAddressId(AddressSpaceRecord address) {
  auto created = CreateAddress(std::move(address));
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
constexpr char kMoveChildrenSql[] = "UPDATE address_space SET parent_id = $1 WHERE parent_id = $2";
constexpr char kSetParentSql[] = "UPDATE address_space SET parent_id = $1 WHERE id = $2";
constexpr char kSetAliasSql[] = "UPDATE address_space SET alias = $1 WHERE id = $2";

// Runs a statement whose one text parameter is `key` and returns the first
// column of its first row, or NoRows.
Result<std::string> selectOneText(const char* sql, std::string_view key) {
  auto stmt = dbutils::Statement::Prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindText(1, key);
  auto row = stmt->Step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(NoRows());
  return dbutils::GetString(*stmt, 0);
}

// The first row of a statement selecting (id, parent_id) with `key` bound to
// $1, or std::nullopt when it selects nothing.
Result<std::optional<ThinAddress>> selectThin(const char* sql, std::string_view key) {
  auto stmt = dbutils::Statement::Prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindText(1, key);
  auto row = stmt->Step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<ThinAddress>();
  return ThinAddress{0, dbutils::GetString(*stmt, 0), dbutils::GetString(*stmt, 1)};
}

}  // namespace

Result<std::string> Find(std::string_view alias, int64_t number, std::string_view parent_id) {
  if (alias == "..") return GetParent(parent_id);
  if (alias == ".") return std::string(parent_id);
  if (!parent_id.empty()) logger::Debugf("Parent address: {}", parent_id);

  auto stmt = dbutils::Statement::Prepare(alias.empty() ? kFindByNumberSql : kFindByAliasSql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindText(1, parent_id);
  if (alias.empty()) {
    stmt->BindInt(2, number);
  } else {
    stmt->BindText(2, alias);
  }
  auto row = stmt->Step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(NoRows());
  return dbutils::GetString(*stmt, 0);
}

Result<std::string> GetParent(std::string_view cursor_id) {
  return selectOneText(kGetParentSql, cursor_id);
}

Result<std::optional<ThinAddress>> GetImmediateChild(std::string_view id) {
  return selectThin(kImmediateChildSql, id);
}

Result<AddressSpaceRecord> GetAddress(std::string_view id) {
  auto stmt = dbutils::Statement::Prepare(kGetAddressSql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindText(1, id);
  auto row = stmt->Step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(NoRows());
  return ReadAddressRecord(*stmt);
}

Result<std::optional<ThinAddress>> GetThinAddress(std::string_view id) {
  return selectThin(kThinAddressSql, id);
}

Result<> DeleteAddress(const ThinAddress& addr) {
  auto stmt = dbutils::Statement::Prepare(kDeleteAddressSql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindText(1, addr.Id);
  return stmt->Exec();
}

Result<> MoveChildrenToParent(const ThinAddress& addr) {
  auto stmt = dbutils::Statement::Prepare(kMoveChildrenSql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindText(1, addr.ParentId);
  stmt->BindText(2, addr.Id);
  return stmt->Exec();
}

Result<> SetParent(std::string_view id, std::string_view parent_id) {
  auto stmt = dbutils::Statement::Prepare(kSetParentSql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindText(1, parent_id);
  stmt->BindText(2, id);
  return stmt->Exec();
}

Result<> SetAlias(std::string_view id, std::string_view alias) {
  auto stmt = dbutils::Statement::Prepare(kSetAliasSql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindText(1, alias);
  stmt->BindText(2, id);
  return stmt->Exec();
}

}  // namespace vintu::store::address_space
