#include "store/refs/refs.h"

#include "dbutils/dbutils.h"
#include "logger/logger.h"
#include "types/time.h"

namespace vintu::store::refs {
namespace {

constexpr char kClearSql[] = "DELETE FROM refs";
constexpr char kSaveSql[] =
    "INSERT INTO refs (num, body, created_at, updated_at) VALUES ($1, $2, $3, $4)";
constexpr char kGetSql[] =
    "SELECT num, body, created_at, updated_at FROM refs WHERE num = $1 "
    "ORDER BY created_at DESC LIMIT 1";

}  // namespace

Result<> ClearRefs() {
  auto stmt = dbutils::Statement::Prepare(kClearSql);
  if (!stmt) return std::unexpected(stmt.error());
  return stmt->Exec();
}

Result<> SaveRef(int64_t num, std::string_view body) {
  auto stmt = dbutils::Statement::Prepare(kSaveSql);
  Result<> done = stmt ? Result<>{} : std::unexpected(stmt.error());
  if (stmt) {
    stmt->BindInt(1, num);
    stmt->BindText(2, body);
    stmt->BindTime(3, Now());
    stmt->BindTime(4, Now());
    done = stmt->Exec();
  }
  if (!done) logger::Errorf("Could not save ref to refs table: {}", done.error().text);
  return done;
}

Result<RefRecord> GetRef(int64_t num) {
  auto stmt = dbutils::Statement::Prepare(kGetSql);
  if (!stmt) return std::unexpected(stmt.error());
  stmt->BindInt(1, num);
  auto row = stmt->Step();
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(NoRows());
  RefRecord r;
  r.Num = dbutils::GetInt(*stmt, 0);
  r.Body = dbutils::GetString(*stmt, 1);
  r.CreatedAt = dbutils::GetTime(*stmt, 2);
  r.UpdatedAt = dbutils::GetTime(*stmt, 3);
  return r;
}

}  // namespace vintu::store::refs
