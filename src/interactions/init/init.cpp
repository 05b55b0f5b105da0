#include "interactions/init/init.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "dbutils/transaction.h"
#include "interactions/q/q.h"
#include "store/address_space/queue.h"
#include "localdb/localdb.h"
#include "store/address_space/address_space.h"
#include "store/schema/schema.h"
#include "store/tree/tree.h"
#include "types/tree_record.h"

namespace vintu::interactions::init {
namespace {

namespace as = store::address_space;
namespace schema = store::schema;

// What start-up needs to know about the file.
struct FileState {
  int64_t version = 0;
  std::vector<std::string> tables;  // which of the known tables exist
  int64_t cursor_rows = 0;          // rows of the cursor "user", read from the table itself
  bool cursor = false;              // the cursor "user" found through the table's index
  bool you = false;                 // the top-level namespace "you"
  bool queue = false;
  bool addresses = false;           // any address at all
};

// The tables of schema `version` that `tables` lacks, as "a, b"; "" when none.
std::string missingTables(int64_t version, const std::vector<std::string>& tables) {
  std::string missing;
  for (const std::string& name : schema::TableNames(version)) {
    if (std::find(tables.begin(), tables.end(), name) != tables.end()) continue;
    missing += missing.empty() ? name : ", " + name;
  }
  return missing;
}

Result<FileState> readState(const dbutils::Tx& tx) {
  FileState state;
  auto version = schema::Version(tx);
  if (!version) return std::unexpected(version.error());
  state.version = *version;
  auto tables = schema::ExistingTables(tx);
  if (!tables) return std::unexpected(tables.error());
  state.tables = std::move(*tables);
  if (!missingTables(state.version, state.tables).empty()) return state;
  auto rows = as::CountCursorRows(tx, as::kUserCursor);
  if (!rows) return std::unexpected(rows.error());
  state.cursor_rows = *rows;
  auto cursor = as::LoadCursor(tx, as::kUserCursor);
  if (!cursor && !IsNoRows(cursor.error())) return std::unexpected(cursor.error());
  state.cursor = cursor.has_value();
  auto you = as::Find(tx, "you", 0, "");
  if (!you && !IsNoRows(you.error())) return std::unexpected(you.error());
  state.you = you.has_value();
  auto queue = as::GetQ(tx);
  if (!queue && !IsNoRows(queue.error())) return std::unexpected(queue.error());
  state.queue = queue.has_value();
  auto any = as::AnyAddress(tx);
  if (!any) return std::unexpected(any.error());
  state.addresses = *any;
  return state;
}

bool isNew(const FileState& s) { return s.tables.empty() && s.version == 0; }

bool hasSchema(const FileState& s) {
  return s.version == schema::kCurrentVersion && missingTables(s.version, s.tables).empty();
}

// The tables of the current version without a single row: a first run that
// never happened, not a loss.
bool isEmpty(const FileState& s) {
  return hasSchema(s) && s.cursor_rows == 0 && !s.addresses;
}

// What is wrong with the rows every command relies on; nothing when they are
// whole.
std::optional<std::string> rowDamage(const FileState& s) {
  if (s.cursor_rows == 0) return "the cursor \"user\" is missing";
  if (s.cursor_rows > 1) return fmt::format("the cursor \"user\" is stored {} times", s.cursor_rows);
  if (!s.cursor) return "the index of the cursor table does not find the cursor \"user\"";
  if (!s.you) return "the top-level namespace \"you\" is missing";
  if (!s.queue) return "the work queue's root is missing";
  return std::nullopt;
}

Result<> refuseDamaged(const localdb::Db& db, const std::string& problem) {
  return std::unexpected(Damaged(fmt::format(
      "{} is damaged: {}; run \"vintu check --repair\" to mend it; the file was left unchanged",
      db.Path(), problem)));
}

// Refuses a file this program must not touch: one from a newer version, or
// one whose tables are partly missing.
Result<> checkUsable(const localdb::Db& db, const FileState& s) {
  const std::string& path = db.Path();
  if (s.version > schema::kCurrentVersion) {
    return Fail(fmt::format(
        "{} has schema version {}, which is newer than this vintu understands ({}); "
        "the file was left unchanged",
        path, s.version, schema::kCurrentVersion));
  }
  if (isNew(s)) return {};
  const std::string missing = missingTables(s.version, s.tables);
  if (missing.empty()) return {};
  return std::unexpected(Damaged(fmt::format(
      "{} is damaged: table {} is missing; the file was left unchanged", path, missing)));
}

// Brings the file one step closer to ready inside one write transaction,
// deciding on a fresh read: another process may have done the step first.
// Returns true when the file is ready for `purpose`.
Result<bool> step(localdb::Db& db, Purpose purpose, bool& plain_line) {
  auto tx = dbutils::WriteTx::Begin(db);
  if (!tx) return std::unexpected(tx.error());
  auto state = readState(*tx);
  if (!state) return std::unexpected(state.error());
  auto usable = checkUsable(db, *state);
  if (!usable) return std::unexpected(usable.error());

  if (isNew(*state) || isEmpty(*state)) {
    if (isNew(*state)) {
      auto created = schema::Create(*tx);
      if (!created) return std::unexpected(created.error());
    }
    auto self = InitSelfNamespace(*tx);
    if (!self) {
      plain_line = true;
      return std::unexpected(self.error());
    }
    auto queue = q::InitQ(db);
    if (!queue) return std::unexpected(queue.error());
  } else if (state->version < schema::kCurrentVersion) {
    // One version per transaction: an interrupted upgrade resumes where it stopped.
    auto upgraded = schema::UpgradeStep(*tx, state->version);
    if (!upgraded) return std::unexpected(upgraded.error());
    auto committed = tx->Commit();
    if (!committed) return std::unexpected(committed.error());
    return false;
  } else if (auto problem = rowDamage(*state); problem && purpose == Purpose::kCommand) {
    return std::unexpected(refuseDamaged(db, *problem).error());
  } else {
    return true;
  }
  auto committed = tx->Commit();
  if (!committed) return std::unexpected(committed.error());
  return true;
}

}  // namespace

Result<std::string> CreateYou(const dbutils::WriteTx& tx) {
  AddressSpaceRecord you;
  you.Alias = "you";
  you.ObjectType = "tree";
  auto address = as::CreateAddress(tx, you);
  if (!address) return std::unexpected(address.error());
  TreeRecord item;
  item.Title = "(you)";
  auto created = store::tree::CreateNode(tx, *address, item);
  if (!created) return std::unexpected(created.error());
  return address->Id;
}

Result<std::string> InitSelfNamespace(const dbutils::WriteTx& tx) {
  auto you = CreateYou(tx);
  if (!you) return you;
  auto pointed = as::InitCursor(tx, *you, as::kUserCursor);
  if (!pointed) return std::unexpected(pointed.error());
  return std::string();
}

std::expected<localdb::Db, InitFailure> InitDatabase(const config::Config& settings,
                                                     Purpose purpose) {
  auto failed = [](Error cause) { return std::unexpected(InitFailure{std::move(cause)}); };
  auto opened =
      localdb::Db::Open(settings.DBFilePath, settings.IntegrityCheckEvery.value_or(0));
  if (!opened) return failed(opened.error());
  localdb::Db& db = *opened;

  // Every run but the first finds everything in place and only reads; so
  // does every run on a file whose rows are damaged, which is refused.
  {
    auto read = dbutils::Tx::BeginRead(db);
    if (!read) return failed(read.error());
    auto state = readState(*read);
    if (!state) return failed(state.error());
    auto usable = checkUsable(db, *state);
    if (!usable) return failed(usable.error());
    if (hasSchema(*state) && !isEmpty(*state)) {
      auto problem = rowDamage(*state);
      if (problem && purpose == Purpose::kCommand) {
        return failed(refuseDamaged(db, *problem).error());
      }
      auto done = read->Commit();
      if (!done) return failed(done.error());
      return std::move(*opened);
    }
  }
  for (;;) {
    bool plain_line = false;
    auto ready = step(db, purpose, plain_line);
    if (!ready) return std::unexpected(InitFailure{ready.error(), plain_line});
    if (*ready) return std::move(*opened);
  }
}

}  // namespace vintu::interactions::init
