#include "localdb/localdb.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "logger/logger.h"

namespace vintu::localdb {

struct SqliteClose {
  void operator()(sqlite3* p) const { sqlite3_close_v2(p); }
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteClose>;

namespace {

// Waiting up to this long for another process's lock turns contention into a
// short wait instead of "database is locked".
constexpr int kBusyTimeoutMs = 30000;

}  // namespace

struct Db::State {
  SqliteHandle handle;
  std::string path;
  std::optional<Error> damage;
  int64_t integrity_check_every = 0;
  std::optional<WriteHook> hook;
  ChangeCapture capture;  // declared last: it stops before the handle closes
};

namespace {

Result<std::unique_ptr<Db::State>> open(const std::string& path, int flags) {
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
  // Room for 8 MiB of pages (SQLite's default is 2 MiB): a view that looks
  // its items up by id in a large file reads each page once instead of
  // evicting and reading again the index pages it returns to (`vintu 2 2` at
  // 100,000 items: 845 page reads, 711 with the room). Pages are only taken
  // as they are read.
  sqlite3_exec(handle.get(), "PRAGMA cache_size = -8192", nullptr, nullptr, nullptr);
  auto state = std::make_unique<Db::State>();
  state->handle = std::move(handle);
  state->path = path == ":memory:" ? std::string() : path;
  return state;
}

// SQLite opens a file it may not write read-only, and cannot keep its
// journal beside a file in a directory it may not write: either way the
// first write would fail deep inside a command. Errors (kIO), with the
// system's reason (permission denied, a read-only file system):
// "write <file>: <reason>" and "create the journal of <file> in <dir>:
// <reason>".
Result<> checkWritable(const std::string& path) {
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    return std::unexpected(ErrnoError("write", path, errno));
  }
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    int reason = errno;
    if (dir == ".") {
      char cwd[4096];
      if (getcwd(cwd, sizeof cwd) != nullptr) dir = cwd;
    }
    return std::unexpected(
        ErrnoError(fmt::format("create the journal of {} in", path), dir, reason));
  }
  return {};
}

}  // namespace

bool UseFromOneThreadOnly() {
  return sqlite3_config(SQLITE_CONFIG_SINGLETHREAD) == SQLITE_OK &&
         sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
}

Db::Db(std::unique_ptr<State> state) : state_(std::move(state)) {}
Db::Db(Db&&) noexcept = default;
Db& Db::operator=(Db&&) noexcept = default;
Db::~Db() = default;

void Db::LeaveOpenForExit(Db db) {
  // Reachable from here until the exit; never freed.
  [[maybe_unused]] static State* volatile left_open = nullptr;
  left_open = db.state_.release();
}

Result<Db> Db::Open(const std::string& path, int64_t integrity_check_every) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) return std::unexpected(ErrnoError("stat", path, errno));
    logger::Infof("Database file did not exist, so it has been created.");
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(ErrnoError("open", path, errno));
    close(fd);
  }
  if (auto writable = checkWritable(path); !writable) return std::unexpected(writable.error());
  auto state = open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
  if (!state) return std::unexpected(state.error());
  (*state)->integrity_check_every = integrity_check_every;
  // A commit is durable when it returns: the rollback journal's header is
  // zeroed and synced at the commit, where deleting the journal would leave
  // the commit to the directory's next write-back (a power cut before it
  // brings the journal back and rolls the commit back). The journal file
  // stays beside the database, its header zeroed: never taken for one to
  // roll back. Rewriting a header in place syncs no change of the file's
  // size, as truncating it did; the journal is truncated to 1 MiB after a
  // commit that grew it past that. Five syncs per commit with
  // synchronous=FULL, SQLite's default here: the journal's directory, the
  // journal, its header, the database, the zeroed header.
  sqlite3_exec((*state)->handle.get(),
               "PRAGMA journal_mode = PERSIST; PRAGMA journal_size_limit = 1048576", nullptr,
               nullptr, nullptr);
  return Db(std::move(*state));
}

Result<Db> Db::OpenExistingReadOnly(const std::string& path) {
  auto state = open(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  if (!state) return std::unexpected(state.error());
  return Db(std::move(*state));
}

Result<Db> Db::OpenShared(const std::string& path, int busy_timeout_ms) {
  auto state = open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
  if (!state) return std::unexpected(state.error());
  sqlite3* handle = (*state)->handle.get();
  sqlite3_extended_result_codes(handle, 1);
  sqlite3_busy_timeout(handle, busy_timeout_ms);
  // The journal mode cannot change inside a transaction: set here, before any.
  char* message = nullptr;
  if (sqlite3_exec(handle, "PRAGMA journal_mode = WAL", nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message != nullptr ? message : sqlite3_errmsg(handle);
    sqlite3_free(message);
    return Fail(text);
  }
  return Db(std::move(*state));
}

Result<Db> Db::OpenInMemoryForTesting() {
  auto state =
      open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY);
  if (!state) return std::unexpected(state.error());
  return Db(std::move(*state));
}

Result<Db> Db::OpenFileForTesting(const std::string& path) {
  auto state = open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!state) return std::unexpected(state.error());
  return Db(std::move(*state));
}

sqlite3* Db::Handle() const { return state_->handle.get(); }

const std::string& Db::Path() const { return state_->path; }

int64_t Db::IntegrityCheckEvery() const { return state_->integrity_check_every; }

void Db::SetIntegrityCheckEvery(int64_t every) { state_->integrity_check_every = every; }

void Db::MarkDamaged(const Error& error) {
  if (!state_->damage) state_->damage = error;
}

const Error* Db::Damage() const { return state_->damage ? &*state_->damage : nullptr; }

void Db::SetWriteHook(WriteHook hook) { state_->hook = std::move(hook); }

const WriteHook* Db::Hook() const { return state_->hook ? &*state_->hook : nullptr; }

ChangeCapture& Db::Capture() { return state_->capture; }

}  // namespace vintu::localdb
