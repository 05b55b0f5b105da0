#include "store/schema/schema.h"

#include <fmt/format.h>

#include "dbutils/dbutils.h"

namespace vintu::store::schema {
namespace {

constexpr const char* kCreateTables[] = {
    "CREATE TABLE IF NOT EXISTS tree (\n"
    "  id TEXT,\n"
    "  parent_id TEXT,\n"
    "  numeric_id INTEGER,\n"
    "  alias TEXT,\n"
    "  title TEXT,\n"
    "  desc TEXT,\n"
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
};

// Lookup indexes: children by parent, the queue root by alias, items by id.
constexpr const char* kCreateIndexes[] = {
    "CREATE INDEX IF NOT EXISTS address_space_parent_id ON address_space(parent_id)",
    "CREATE INDEX IF NOT EXISTS address_space_alias ON address_space(alias)",
    "CREATE INDEX IF NOT EXISTS tree_id ON tree(id)",
    "CREATE INDEX IF NOT EXISTS tree_parent_id ON tree(parent_id)",
};

constexpr char kVersionSql[] = "PRAGMA user_version";
constexpr char kExistingTablesSql[] =
    "SELECT name FROM sqlite_schema WHERE type = 'table' AND name IN "
    "('tree', 'refs', 'address_space', 'estimators', 'intervals', 'cursors')";

Result<> exec(const char* sql) {
  auto stmt = dbutils::Statement::Prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  return stmt->Exec();
}

// PRAGMA takes no parameters; `version` is one of this file's constants.
Result<> setVersion(int64_t version) {
  return exec(fmt::format("PRAGMA user_version = {}", version).c_str());
}

Result<> createIndexes() {
  for (const char* sql : kCreateIndexes) {
    auto done = exec(sql);
    if (!done) return done;
  }
  return {};
}

}  // namespace

const std::vector<std::string>& TableNames() {
  static const std::vector<std::string> names = {"tree",       "refs",      "address_space",
                                                 "estimators", "intervals", "cursors"};
  return names;
}

Result<int64_t> Version() {
  auto stmt = dbutils::Statement::Prepare(kVersionSql);
  if (!stmt) return std::unexpected(stmt.error());
  auto row = stmt->Step();
  if (!row) return std::unexpected(row.error());
  return *row ? dbutils::GetInt(*stmt, 0) : 0;
}

Result<std::vector<std::string>> ExistingTables() {
  auto stmt = dbutils::Statement::Prepare(kExistingTablesSql);
  if (!stmt) return std::unexpected(stmt.error());
  std::vector<std::string> found;
  for (;;) {
    auto row = stmt->Step();
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    found.push_back(dbutils::GetString(*stmt, 0));
  }
  std::vector<std::string> ordered;
  for (const std::string& name : TableNames()) {
    for (const std::string& f : found) {
      if (f == name) ordered.push_back(name);
    }
  }
  return ordered;
}

Result<> Create() {
  for (const char* sql : kCreateTables) {
    auto done = exec(sql);
    if (!done) return done;
  }
  auto indexed = createIndexes();
  if (!indexed) return indexed;
  return setVersion(kCurrentVersion);
}

Result<> UpgradeStep(int64_t from) {
  if (from == 0) {
    auto indexed = createIndexes();
    if (!indexed) return indexed;
    return setVersion(1);
  }
  return Fail(fmt::format("no upgrade from schema version {}", from));
}

}  // namespace vintu::store::schema
