#include "interactions/complete/complete.h"

#include <algorithm>

#include <fmt/format.h>

#include "dbutils/transaction.h"
#include "interactions/address/address.h"
#include "libs/safetext/safetext.h"
#include "localdb/localdb.h"
#include "parsers/integer.h"
#include "store/address_space/address_space.h"
#include "store/address_space/queries.h"

namespace vintu::interactions::complete {
namespace {

namespace as = store::address_space;

// True when `alias` reaches its address as one step of a typed path, and is
// safe to hand to the shell and the terminal: valid UTF-8 with no control
// character (C0, DEL or C1), no space and no "/".
bool typable(std::string_view alias) {
  if (alias.empty() || alias == "." || alias == "..") return false;
  if (parsers::ParseInteger(alias)) return false;  // a number step means the number
  if (libs::safetext::Printable(alias) != alias) return false;
  return std::none_of(alias.begin(), alias.end(), [](char c) { return c == '/' || c == ' '; });
}

}  // namespace

Result<std::vector<std::string>> CompleteAddress(localdb::Db& db, std::string_view typed) {
  auto tx = dbutils::Tx::BeginRead(db);
  if (!tx) return std::unexpected(tx.error());
  auto cursor = as::LoadCursor(*tx, as::kUserCursor);
  if (!cursor) return std::unexpected(cursor.error());

  size_t slash = typed.rfind('/');
  std::string_view dir = slash == std::string_view::npos ? "" : typed.substr(0, slash + 1);
  std::string_view rest = typed.substr(dir.size());
  std::string parent = *cursor;
  if (!dir.empty()) {
    // "//" and "vintu://" alone are the top; anything else names an address.
    bool top = dir == "//" || dir == "vintu://";
    if (top) {
      parent.clear();
    } else {
      auto found = address::ParseAndFindAddress(db, *cursor, dir.substr(0, dir.size() - 1));
      if (!found) return std::unexpected(found.error());
      parent = *found;
    }
  }
  auto children = as::ListChildren(*tx, parent);
  if (!children) return std::unexpected(children.error());
  std::vector<std::string> out;
  for (const AddressSpaceRecord& a : *children) {
    std::string number = fmt::format("{}", a.NumericId);
    if (number.starts_with(rest)) out.push_back(fmt::format("{}{}", dir, number));
    if (typable(a.Alias) && a.Alias.starts_with(rest)) out.push_back(fmt::format("{}{}", dir, a.Alias));
  }
  auto done = tx->Commit();
  if (!done) return std::unexpected(done.error());
  return out;
}

Result<std::vector<std::string>> CompleteInFile(const std::string& path, std::string_view typed) {
  auto db = localdb::Db::OpenExistingReadOnly(path);
  if (!db) return std::unexpected(db.error());
  return CompleteAddress(*db, typed);
}

}  // namespace vintu::interactions::complete
