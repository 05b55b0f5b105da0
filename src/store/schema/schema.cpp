#include "store/schema/schema.h"

#include <fmt/format.h>

#include "dbutils/query.h"

namespace vintu::store::schema {
namespace {

// Version 2: descriptions apart from the rest of an item. An item's
// description row goes with its last item row.
constexpr char kCreateDescs[] =
    "CREATE TABLE IF NOT EXISTS descs (\n"
    "  id TEXT PRIMARY KEY,\n"
    "  desc TEXT NOT NULL\n"
    ")";
constexpr char kCreateDescsTrigger[] =
    "CREATE TRIGGER IF NOT EXISTS tree_delete_desc AFTER DELETE ON tree"
    " WHEN NOT EXISTS (SELECT 1 FROM tree WHERE id = OLD.id)"
    " BEGIN DELETE FROM descs WHERE id = OLD.id; END";
constexpr char kMoveDescs[] =
    "INSERT OR IGNORE INTO descs (id, desc)"
    " SELECT id, desc FROM tree WHERE IFNULL(desc, '') <> '' ORDER BY rowid DESC";
constexpr char kDropTreeDesc[] = "ALTER TABLE tree DROP COLUMN desc";

constexpr const char* kCreateTables[] = {
    "CREATE TABLE IF NOT EXISTS tree (\n"
    "  id TEXT,\n"
    "  parent_id TEXT,\n"
    "  numeric_id INTEGER,\n"
    "  alias TEXT,\n"
    "  title TEXT,\n"
    "  status TEXT,\n"
    "  logged INTEGER,\n"
    "  prio INTEGER,\n"
    "  difficulty INTEGER,\n"
    "  estimate INTEGER,\n"
    "  category TEXT,\n"
    "  tag TEXT,\n"
    "  message TEXT,\n"
    "  flags INTEGER, -- 1 == loggable\n"
    "  time_opened INTEGER,\n"
    "  time_closed INTEGER,\n"
    "  created_at INTEGER,\n"
    "  updated_at INTEGER\n"
    ")",
    "CREATE TABLE IF NOT EXISTS refs (\n"
    "  num INTEGER,\n"
    "  body TEXT,\n"
    "  created_at INTEGER,\n"
    "  updated_at INTEGER\n"
    ")",
    "CREATE TABLE IF NOT EXISTS address_space (\n"
    "  id TEXT UNIQUE, -- uuid\n"
    "  parent_id TEXT, -- uuid\n"
    "  tln_id TEXT,\n"
    "  numeric_id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "  object_type TEXT,\n"
    "  object_id TEXT,\n"
    "  alias TEXT,\n"
    "  special INTEGER,\n"
    "  created_at INTEGER,\n"
    "  updated_at INTEGER\n"
    ")",
    "CREATE TABLE IF NOT EXISTS estimators (\n"
    "  model_type TEXT,\n"
    "  param_1 REAL,\n"
    "  param_2 REAL,\n"
    "  param_3 REAL,\n"
    "  created_at INTEGER\n"
    ")",
    "CREATE TABLE IF NOT EXISTS intervals (\n"
    "  id TEXT UNIQUE PRIMARY KEY,\n"
    "  opening_interval INTEGER,\n"
    "  closing_interval INTEGER\n"
    ")",
    "CREATE TABLE IF NOT EXISTS cursors (\n"
    "  type TEXT PRIMARY KEY,\n"
    "  cursor TEXT\n"
    ")",
    kCreateDescs,
};

// Lookup indexes: children by parent, the queue root by alias, items by id.
constexpr const char* kCreateIndexes[] = {
    "CREATE INDEX IF NOT EXISTS address_space_parent_id ON address_space(parent_id)",
    "CREATE INDEX IF NOT EXISTS address_space_alias ON address_space(alias)",
    "CREATE INDEX IF NOT EXISTS tree_id ON tree(id)",
    "CREATE INDEX IF NOT EXISTS tree_parent_id ON tree(parent_id)",
};

// Each subquery opens one b-tree: a table by its first row (never through
// an index), an index (the automatic ones of UNIQUE and PRIMARY KEY columns
// included) by a lookup.
constexpr char kProbeRootsSql[] =
    "SELECT (SELECT 1 FROM tree NOT INDEXED LIMIT 1), (SELECT 1 FROM refs NOT INDEXED LIMIT 1),"
    " (SELECT 1 FROM address_space NOT INDEXED LIMIT 1),"
    " (SELECT 1 FROM estimators NOT INDEXED LIMIT 1),"
    " (SELECT 1 FROM intervals NOT INDEXED LIMIT 1), (SELECT 1 FROM cursors NOT INDEXED LIMIT 1),"
    " (SELECT 1 FROM descs NOT INDEXED LIMIT 1), (SELECT 1 FROM sqlite_sequence LIMIT 1),"
    " (SELECT 1 FROM address_space WHERE id = $1), (SELECT 1 FROM address_space WHERE parent_id = $1),"
    " (SELECT 1 FROM address_space WHERE alias = $1), (SELECT 1 FROM tree WHERE id = $1),"
    " (SELECT 1 FROM tree WHERE parent_id = $1), (SELECT 1 FROM intervals WHERE id = $1),"
    " (SELECT 1 FROM cursors WHERE type = $1), (SELECT 1 FROM descs WHERE id = $1)";

constexpr char kVersionSql[] = "PRAGMA user_version";
constexpr char kExistingTablesSql[] =
    "SELECT name FROM sqlite_schema WHERE type = 'table' AND name IN "
    "('tree', 'refs', 'address_space', 'estimators', 'intervals', 'cursors', 'descs')";

// PRAGMA takes no parameters; `version` is one of this file's constants.
Result<> setVersion(const dbutils::WriteTx& tx, int64_t version) {
  return dbutils::Exec(tx, fmt::format("PRAGMA user_version = {}", version));
}

Result<> createIndexes(const dbutils::WriteTx& tx) {
  for (const char* sql : kCreateIndexes) {
    auto done = dbutils::Exec(tx, sql);
    if (!done) return done;
  }
  return {};
}

}  // namespace

std::vector<std::string> TableNames(int64_t version) {
  std::vector<std::string> names = {"tree",       "refs",      "address_space",
                                    "estimators", "intervals", "cursors"};
  if (version >= 2) names.push_back("descs");
  return names;
}

Result<int64_t> Version(const dbutils::Tx& tx) {
  auto version = dbutils::QueryOne<int64_t>(tx, kVersionSql);
  if (!version) return std::unexpected(version.error());
  return version->value_or(0);
}

Result<> ProbeRoots(const dbutils::Tx& tx) {
  auto probed = dbutils::QueryOne<int64_t>(tx, kProbeRootsSql, "\x01");  // no id, alias or type is this
  if (!probed) return std::unexpected(probed.error());
  return {};
}

Result<std::vector<std::string>> ExistingTables(const dbutils::Tx& tx) {
  auto found = dbutils::QueryAll<std::string>(tx, kExistingTablesSql);
  if (!found) return std::unexpected(found.error());
  std::vector<std::string> ordered;
  for (const std::string& name : TableNames()) {
    for (const std::string& f : *found) {
      if (f == name) ordered.push_back(name);
    }
  }
  return ordered;
}

Result<> Create(const dbutils::WriteTx& tx) {
  for (const char* sql : kCreateTables) {
    auto done = dbutils::Exec(tx, sql);
    if (!done) return done;
  }
  auto indexed = createIndexes(tx);
  if (!indexed) return indexed;
  auto triggered = dbutils::Exec(tx, kCreateDescsTrigger);
  if (!triggered) return triggered;
  return setVersion(tx, kCurrentVersion);
}

Result<> UpgradeStep(const dbutils::WriteTx& tx, int64_t from) {
  if (from == 0) {
    auto indexed = createIndexes(tx);
    if (!indexed) return indexed;
    return setVersion(tx, 1);
  }
  if (from == 1) {
    for (const char* sql : {kCreateDescs, kMoveDescs, kDropTreeDesc, kCreateDescsTrigger}) {
      auto done = dbutils::Exec(tx, sql);
      if (!done) return done;
    }
    return setVersion(tx, 2);
  }
  return Fail(fmt::format("no upgrade from schema version {}", from));
}

}  // namespace vintu::store::schema
