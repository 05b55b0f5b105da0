#include "interactions/cursor/cursor.h"

#include "dbutils/transaction.h"
#include "store/address_space/address_space.h"
#include "store/address_space/queries.h"

namespace vintu::interactions::cursor {

namespace as = store::address_space;

Result<std::string> Current() { return as::LoadCursor(as::kUserCursor); }

Result<> MoveTo(std::string_view address_id) {
  return dbutils::InWriteTransaction([&] { return as::UpdateCursor(address_id, as::kUserCursor); });
}

Result<Path> FullPath(std::string_view address_id) {
  return dbutils::InReadTransaction([&] { return as::GetFullPath(address_id); });
}

}  // namespace vintu::interactions::cursor
