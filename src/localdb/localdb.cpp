#include "localdb/localdb.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>

#include "localdb/localdb_internal.h"
#include "logger/logger.h"

namespace vintu::localdb {
namespace {

struct SqliteClose {
  void operator()(sqlite3* p) const { sqlite3_close_v2(p); }
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteClose>;

// The handle and what is known about its file.
struct Database {
  SqliteHandle handle;
  std::string path;
  std::optional<Error> damage;
  int64_t integrity_check_every = 0;
};
Database g_db;

// Waiting up to this long for another process's lock turns contention into a
// short wait instead of "database is locked".
constexpr int kBusyTimeoutMs = 30000;

Result<> open(const std::string& path, int flags) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  SqliteHandle handle(raw);
  if (rc != SQLITE_OK) {
    return Fail(raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
  }
  sqlite3_busy_timeout(handle.get(), kBusyTimeoutMs);
  // Cheap checks of every page's cells as it is read: more damage is seen
  // before anything is written.
  sqlite3_exec(handle.get(), "PRAGMA cell_size_check = ON", nullptr, nullptr, nullptr);
  g_db = Database{std::move(handle), path == ":memory:" ? std::string() : path, std::nullopt, 0};
  return {};
}

}  // namespace

sqlite3* DB() { return g_db.handle.get(); }

const std::string& Path() { return g_db.path; }

Result<> OpenDB(const std::string& path, int64_t integrity_check_every) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) return std::unexpected(ErrnoError("stat", path, errno));
    logger::Infof("Database file did not exist, so it has been created.");
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(ErrnoError("open", path, errno));
    close(fd);
  }
  auto opened = open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
  if (!opened) return opened;
  g_db.integrity_check_every = integrity_check_every;
  return {};
}

int64_t IntegrityCheckEvery() { return g_db.integrity_check_every; }

void SetIntegrityCheckEvery(int64_t every) { g_db.integrity_check_every = every; }

Result<> OpenExistingReadOnly(const std::string& path) {
  return open(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
}

void MarkDamaged(const Error& error) {
  if (!g_db.damage) g_db.damage = error;
}

const Error* Damage() { return g_db.damage ? &*g_db.damage : nullptr; }

Result<> OpenInMemoryForTesting() {
  return open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY);
}

Result<> OpenFileForTesting(const std::string& path) {
  return open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

}  // namespace vintu::localdb
