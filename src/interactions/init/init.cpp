#include "interactions/init/init.h"

#include <cstdlib>
#include <ctime>
#include <iostream>

#include <fmt/format.h>

#include "dbutils/transaction.h"
#include "interactions/q/q.h"
#include "localdb/localdb.h"
#include "localdb/localdb_internal.h"
#include "store/address_space/address_space.h"
#include "store/tree/tree.h"
#include "types/tree_record.h"

namespace vintu::interactions::init {
namespace {

namespace as = store::address_space;

// The plain fatal line of a failed namespace set-up: local date and time, then the error.
[[noreturn]] void ExitWithPlainLine(const Error& err) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
  std::cout.flush();
  std::cerr << stamp << " " << err.text << std::endl;
  std::exit(1);
}

}  // namespace

Result<std::string> InitSelfNamespace() {
  auto cursor = as::LoadCursor(as::kUserCursor);
  if (cursor) return cursor;
  if (!IsNoRows(cursor.error())) return cursor;

  AddressSpaceRecord you;
  you.Alias = "you";
  you.ObjectType = "tree";
  auto address = as::CreateAddress(you);
  if (!address) return std::unexpected(address.error());

  TreeRecord item;
  item.Title = "(you)";
  auto created = store::tree::CreateNode(*address, item);
  if (!created) return std::unexpected(created.error());

  auto pointed = as::InitCursor(address->Id, as::kUserCursor);
  if (!pointed) return std::unexpected(pointed.error());
  return std::string();
}

Result<> InitDatabase() {
  auto opened = localdb::OpenDB();
  if (!opened) return opened;

  // Every run but the first finds everything in place and only reads.
  {
    auto read = dbutils::Transaction::BeginRead();
    if (!read) return std::unexpected(read.error());
    auto complete = localdb::SchemaComplete();
    if (!complete) return std::unexpected(complete.error());
    if (*complete && as::LoadCursor(as::kUserCursor) && q::GetQ()) return read->Commit();
  }

  auto tx = dbutils::Transaction::Begin();
  if (!tx) return std::unexpected(tx.error());
  auto tables = localdb::createDBTables();
  if (!tables) return tables;
  auto self = InitSelfNamespace();
  if (!self) {
    tx->Rollback();
    ExitWithPlainLine(self.error());
  }
  auto queue = q::InitQ();
  if (!queue) return std::unexpected(queue.error());
  return tx->Commit();
}

}  // namespace vintu::interactions::init
