#include "server/storage/sqlite_connection.h"

#include <charconv>

#include <fmt/format.h>

namespace vintu::server::storage {
namespace {

struct SqliteClose {
  void operator()(sqlite3* p) const { sqlite3_close_v2(p); }
};
struct StmtFinalize {
  void operator()(sqlite3_stmt* p) const { sqlite3_finalize(p); }
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteClose>;
using StmtHandle = std::unique_ptr<sqlite3_stmt, StmtFinalize>;

class SqliteConnection : public Connection {
 public:
  explicit SqliteConnection(SqliteHandle db) : db_(std::move(db)) {}

  Backend backend() const override { return Backend::kSqlite; }

  Result<std::vector<Row>> Run(std::string_view sql,
                               const std::vector<std::string>& params) override {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr) !=
        SQLITE_OK) {
      return LastError();
    }
    StmtHandle stmt(raw);
    for (size_t i = 0; i < params.size(); ++i) {
      int index = sqlite3_bind_parameter_index(stmt.get(), fmt::format("${}", i + 1).c_str());
      if (index == 0) continue;  // the statement does not use this parameter
      if (sqlite3_bind_text(stmt.get(), index, params[i].data(), static_cast<int>(params[i].size()),
                            SQLITE_TRANSIENT) != SQLITE_OK) {
        return LastError();
      }
    }
    std::vector<Row> rows;
    for (;;) {
      int rc = sqlite3_step(stmt.get());
      if (rc == SQLITE_DONE) return rows;
      if (rc != SQLITE_ROW) return StepError(rc);
      Row row;
      for (int c = 0; c < sqlite3_column_count(stmt.get()); ++c) {
        const unsigned char* text = sqlite3_column_text(stmt.get(), c);
        row.emplace_back(text == nullptr ? "" : reinterpret_cast<const char*>(text),
                         static_cast<size_t>(sqlite3_column_bytes(stmt.get(), c)));
      }
      rows.push_back(std::move(row));
    }
  }

  Result<> Begin() override { return Exec("BEGIN IMMEDIATE"); }
  Result<> Commit() override { return Exec("COMMIT"); }
  void Rollback() override {
    if (sqlite3_get_autocommit(db_.get()) == 0) (void)Exec("ROLLBACK");
  }

  Result<> BeginSchemaChange() override { return Begin(); }

  Result<int64_t> SchemaVersion() override {
    auto rows = Run("PRAGMA user_version", {});
    if (!rows) return std::unexpected(rows.error());
    int64_t version = 0;
    if (!rows->empty()) {
      const std::string& text = rows->front().front();
      std::from_chars(text.data(), text.data() + text.size(), version);
    }
    return version;
  }

  Result<> SetSchemaVersion(int64_t version) override {
    // PRAGMA takes no parameters; the version is a number of ours.
    return Exec(fmt::format("PRAGMA user_version = {}", version));
  }

 private:
  Result<> Exec(const std::string& sql) {
    auto rows = Run(sql, {});
    if (!rows) return std::unexpected(rows.error());
    return {};
  }

  std::unexpected<Error> LastError() const { return Fail(sqlite3_errmsg(db_.get())); }

  std::unexpected<Error> StepError(int rc) const {
    std::string message = sqlite3_errmsg(db_.get());
    constexpr std::string_view kUnique = "UNIQUE constraint failed: ";
    if ((rc & 0xff) == SQLITE_CONSTRAINT && message.starts_with(kUnique)) {
      return std::unexpected(Error{ErrorCode::kTaken, message.substr(kUnique.size())});
    }
    return Fail(std::move(message));
  }

  SqliteHandle db_;
};

}  // namespace

Result<std::unique_ptr<Connection>> OpenSqliteConnection(const std::string& path) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  SqliteHandle db(raw);
  if (rc != SQLITE_OK) {
    return Fail(fmt::format("open {}: {}", path, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
  }
  sqlite3_extended_result_codes(db.get(), 1);
  sqlite3_busy_timeout(db.get(), 5000);
  auto conn = std::make_unique<SqliteConnection>(std::move(db));
  auto wal = conn->Run("PRAGMA journal_mode = WAL", {});
  if (!wal) return std::unexpected(wal.error());
  return conn;
}

}  // namespace vintu::server::storage
