#include "localdb/localdb.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "config/config.h"
#include "dbutils/dbutils.h"
#include "localdb/localdb_internal.h"
#include "logger/logger.h"

namespace vintu::localdb {
namespace {

struct SqliteClose {
  void operator()(sqlite3* p) const { sqlite3_close_v2(p); }
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteClose>;

SqliteHandle g_db;

// Waiting up to this long for another process's lock turns contention into a
// short wait instead of "database is locked".
constexpr int kBusyTimeoutMs = 30000;

Result<> Open(const std::string& path, int flags) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  SqliteHandle handle(raw);
  if (rc != SQLITE_OK) {
    return Fail(raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
  }
  sqlite3_busy_timeout(handle.get(), kBusyTimeoutMs);
  g_db = std::move(handle);
  return {};
}

constexpr const char* kCreateStatements[] = {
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
    // Lookup indexes: children by parent, the queue root by alias, items by id.
    "CREATE INDEX IF NOT EXISTS address_space_parent_id ON address_space(parent_id)",
    "CREATE INDEX IF NOT EXISTS address_space_alias ON address_space(alias)",
    "CREATE INDEX IF NOT EXISTS tree_id ON tree(id)",
    "CREATE INDEX IF NOT EXISTS tree_parent_id ON tree(parent_id)",
};

constexpr char kSchemaCountSql[] =
    "SELECT count(*) FROM sqlite_schema WHERE name IN ('tree', 'refs', 'address_space', "
    "'estimators', 'intervals', 'cursors', 'address_space_parent_id', 'address_space_alias', "
    "'tree_id', 'tree_parent_id')";
constexpr int64_t kSchemaObjects = 10;

}  // namespace

sqlite3* DB() { return g_db.get(); }

Result<> OpenDB() {
  const std::string path = config::GetConfig().DBFilePath;
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) return std::unexpected(ErrnoError("stat", path, errno));
    logger::Infof("Database file did not exist, so it has been created.");
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(ErrnoError("open", path, errno));
    close(fd);
  }
  return Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
}

Result<> createDBTables() {
  for (const char* sql : kCreateStatements) {
    auto stmt = dbutils::Statement::Prepare(sql);
    if (!stmt) return std::unexpected(stmt.error());
    auto done = stmt->Exec();
    if (!done) return done;
  }
  return {};
}

Result<bool> SchemaComplete() {
  auto stmt = dbutils::Statement::Prepare(kSchemaCountSql);
  if (!stmt) return std::unexpected(stmt.error());
  auto row = stmt->Step();
  if (!row) return std::unexpected(row.error());
  return *row && dbutils::GetInt(*stmt, 0) == kSchemaObjects;
}

Result<> InitLocalDB() {
  auto opened = OpenDB();
  if (!opened) return opened;
  return createDBTables();
}

Result<> OpenInMemoryForTesting() {
  return Open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY);
}

Result<> OpenFileForTesting(const std::string& path) {
  return Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

}  // namespace vintu::localdb
