/*
 * Stores and reads the numbered references in table refs, each function a single statement over
 * dbutils in the caller's transaction.
 */
#include "store/refs/refs.h"

#include "dbutils/query.h"
#include "logger/logger.h"
#include "types/time.h"

namespace vintu::store::refs {
namespace {

constexpr char kClearSql[] = "DELETE FROM refs";
constexpr char kSaveSql[] =
    "INSERT INTO refs (num, body, created_at, updated_at) VALUES ($1, $2, $3, $4)";
// A number saved more than once returns its newest row, by created_at.
constexpr char kGetSql[] =
    "SELECT num, body, created_at, updated_at FROM refs WHERE num = $1 "
    "ORDER BY created_at DESC LIMIT 1";

}  // namespace

Result<> ClearRefs(const dbutils::WriteTx& tx) { return dbutils::Exec(tx, kClearSql); }

Result<> SaveRef(const dbutils::WriteTx& tx, int64_t num, std::string_view body) {
  // created_at and updated_at each get a time read at the time of saving.
  auto done = dbutils::Exec(tx, kSaveSql, num, body, Now(), Now());
  if (!done) logger::Errorf("Could not save ref to refs table: {}", done.error().text);
  return done;
}

Result<RefRecord> GetRef(const dbutils::Tx& tx, int64_t num) {
  // Required turns an empty result into the NoRows error the header names.
  return dbutils::Required(dbutils::QueryOne(
      tx, kGetSql, dbutils::ReadRecord<RefRecord, int64_t, std::string, Time, Time>, num));
}

}  // namespace vintu::store::refs
