#include "interactions/init/init.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <iostream>

#include <fmt/format.h>

#include "dbutils/transaction.h"
#include "interactions/q/q.h"
#include "localdb/localdb.h"
#include "store/address_space/address_space.h"
#include "store/schema/schema.h"
#include "store/tree/tree.h"
#include "types/tree_record.h"

namespace vintu::interactions::init {
namespace {

namespace as = store::address_space;
namespace schema = store::schema;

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

// What start-up needs to know about the file.
struct FileState {
  int64_t version = 0;
  std::vector<std::string> tables;  // which of the six exist
  bool cursor = false;
  bool queue = false;
};

Result<FileState> readState() {
  FileState state;
  auto version = schema::Version();
  if (!version) return std::unexpected(version.error());
  state.version = *version;
  auto tables = schema::ExistingTables();
  if (!tables) return std::unexpected(tables.error());
  state.tables = std::move(*tables);
  if (state.tables.size() != schema::TableNames().size()) return state;
  auto cursor = as::LoadCursor(as::kUserCursor);
  if (!cursor && !IsNoRows(cursor.error())) return std::unexpected(cursor.error());
  state.cursor = cursor.has_value();
  auto queue = q::GetQ();
  if (!queue && !IsNoRows(queue.error())) return std::unexpected(queue.error());
  state.queue = queue.has_value();
  return state;
}

bool isNew(const FileState& s) { return s.tables.empty() && s.version == 0; }

bool isReady(const FileState& s) {
  return s.version == schema::kCurrentVersion &&
         s.tables.size() == schema::TableNames().size() && s.cursor && s.queue;
}

// Refuses a file this program must not touch: one from a newer version, or
// one whose tables are partly missing.
Result<> checkUsable(const FileState& s) {
  const std::string& path = localdb::Path();
  if (s.version > schema::kCurrentVersion) {
    return Fail(fmt::format(
        "{} has schema version {}, which is newer than this vintu understands ({}); "
        "the file was left unchanged",
        path, s.version, schema::kCurrentVersion));
  }
  if (isNew(s) || s.tables.size() == schema::TableNames().size()) return {};
  std::string missing;
  for (const std::string& name : schema::TableNames()) {
    if (std::find(s.tables.begin(), s.tables.end(), name) != s.tables.end()) continue;
    missing += missing.empty() ? name : ", " + name;
  }
  return Fail(fmt::format("{} is damaged: table {} is missing; the file was left unchanged", path,
                          missing));
}

// Brings the file one step closer to ready inside one write transaction,
// deciding on a fresh read: another process may have done the step first.
// Returns true when the file is ready.
Result<bool> step() {
  auto tx = dbutils::Transaction::Begin();
  if (!tx) return std::unexpected(tx.error());
  auto state = readState();
  if (!state) return std::unexpected(state.error());
  auto usable = checkUsable(*state);
  if (!usable) return std::unexpected(usable.error());
  if (isReady(*state)) return true;

  if (isNew(*state)) {
    auto created = schema::Create();
    if (!created) return std::unexpected(created.error());
  } else if (state->version < schema::kCurrentVersion) {
    // One version per transaction: an interrupted upgrade resumes where it stopped.
    auto upgraded = schema::UpgradeStep(state->version);
    if (!upgraded) return std::unexpected(upgraded.error());
    auto committed = tx->Commit();
    if (!committed) return std::unexpected(committed.error());
    return false;
  }
  auto self = InitSelfNamespace();
  if (!self) {
    tx->Rollback();
    ExitWithPlainLine(self.error());
  }
  auto queue = q::InitQ();
  if (!queue) return std::unexpected(queue.error());
  auto committed = tx->Commit();
  if (!committed) return std::unexpected(committed.error());
  return true;
}

}  // namespace

Result<std::string> InitSelfNamespace() {
  auto cursor = as::LoadCursor(as::kUserCursor);
  if (cursor) return cursor;
  if (!IsNoRows(cursor.error())) return cursor;

  // A lost cursor row is pointed back at the existing namespace rather than
  // at a second one.
  auto existing = as::Find("you", 0, "");
  if (existing) {
    auto pointed = as::InitCursor(*existing, as::kUserCursor);
    if (!pointed) return std::unexpected(pointed.error());
    return *existing;
  }
  if (!IsNoRows(existing.error())) return existing;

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
    auto state = readState();
    if (!state) return std::unexpected(state.error());
    auto usable = checkUsable(*state);
    if (!usable) return usable;
    if (isReady(*state)) return read->Commit();
  }
  for (;;) {
    auto ready = step();
    if (!ready) return std::unexpected(ready.error());
    if (*ready) return {};
  }
}

}  // namespace vintu::interactions::init
