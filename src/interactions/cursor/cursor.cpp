/*
 * Reads and moves the user's cursor and gives an address's full path, each by one store call run
 * in a transaction of its own: a read for Current and FullPath, a write for MoveTo.
 */
#include "interactions/cursor/cursor.h"

#include "dbutils/transaction.h"
#include "store/address_space/address_space.h"
#include "store/address_space/queries.h"

namespace vintu::interactions::cursor {

namespace as = store::address_space;

Result<std::string> Current(localdb::Db& db) {
  return dbutils::InReadTransaction(
      db, [&](const dbutils::Tx& tx) { return as::LoadCursor(tx, as::kUserCursor); });
}

// Uses the same cursor name as Current, so a later Current returns this id.
Result<> MoveTo(localdb::Db& db, std::string_view address_id) {
  return dbutils::InWriteTransaction(db, [&](const dbutils::WriteTx& tx) {
    return as::UpdateCursor(tx, address_id, as::kUserCursor);
  });
}

Result<Path> FullPath(localdb::Db& db, std::string_view address_id) {
  return dbutils::InReadTransaction(
      db, [&](const dbutils::Tx& tx) { return as::GetFullPath(tx, address_id); });
}

}  // namespace vintu::interactions::cursor
