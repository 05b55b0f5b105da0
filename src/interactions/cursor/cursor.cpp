#include "interactions/cursor/cursor.h"

#include "dbutils/transaction.h"
#include "store/address_space/address_space.h"
#include "store/address_space/queries.h"

namespace vintu::interactions::cursor {

namespace as = store::address_space;

Result<std::string> Current() { return as::LoadCursor(as::kUserCursor); }

Result<> MoveTo(std::string_view address_id) {
  auto tx = dbutils::Transaction::Begin();
  if (!tx) return std::unexpected(tx.error());
  auto moved = as::UpdateCursor(address_id, as::kUserCursor);
  if (!moved) return moved;
  return tx->Commit();
}

Result<Path> FullPath(std::string_view address_id) {
  auto tx = dbutils::Transaction::BeginRead();
  if (!tx) return std::unexpected(tx.error());
  auto path = as::GetFullPath(address_id);
  if (!path) return path;
  auto done = tx->Commit();
  if (!done) return std::unexpected(done.error());
  return path;
}

}  // namespace vintu::interactions::cursor
