#include "server/storage/sqlite_connection.h"

#include <sqlite3.h>

#include <charconv>
#include <optional>

#include <fmt/format.h>

#include "dbutils/dbutils.h"
#include "dbutils/transaction.h"
#include "localdb/localdb.h"

namespace vintu::server::storage {
namespace {

constexpr int kBusyTimeoutMs = 5000;

// The database handle, statement and transaction types of vintu's own file,
// behind the storage's connection interface. A statement run outside Begin
// runs in a deferred transaction of its own, as in SQLite's autocommit.
class SqliteConnection : public Connection {
 public:
  explicit SqliteConnection(localdb::Db db) : db_(std::move(db)) {}

  Backend backend() const override { return Backend::kSqlite; }

  Result<std::vector<Row>> Run(std::string_view sql,
                               const std::vector<std::string>& params) override {
    if (tx_) return runIn(*tx_, sql, params);
    auto own = dbutils::Tx::BeginRead(db_);
    if (!own) return std::unexpected(own.error());
    auto rows = runIn(*own, sql, params);
    if (!rows) return rows;
    if (auto done = own->Commit(); !done) return std::unexpected(done.error());
    return rows;
  }

  Result<> Begin() override {
    auto tx = dbutils::WriteTx::Begin(db_);
    if (!tx) return std::unexpected(tx.error());
    tx_.emplace(std::move(*tx));
    return {};
  }

  Result<> Commit() override {
    if (!tx_) return Fail("no transaction is open");
    auto done = tx_->Commit();
    if (!done) return done;
    tx_.reset();
    return {};
  }

  void Rollback() override { tx_.reset(); }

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
    auto rows = Run(fmt::format("PRAGMA user_version = {}", version), {});
    if (!rows) return std::unexpected(rows.error());
    return {};
  }

 private:
  // Runs `sql` in `tx` with `params` bound by name ($1, $2, ...) as text;
  // a parameter the statement does not use is left out.
  Result<std::vector<Row>> runIn(const dbutils::Tx& tx, std::string_view sql,
                                 const std::vector<std::string>& params) {
    auto stmt = dbutils::Statement::Prepare(tx, sql);
    if (!stmt) return std::unexpected(stmt.error());
    for (size_t i = 0; i < params.size(); ++i) {
      int index = stmt->ParameterIndex(fmt::format("${}", i + 1));
      if (index != 0) stmt->BindText(index, params[i]);
    }
    std::vector<Row> rows;
    for (;;) {
      auto row = stmt->Step();
      if (!row) return std::unexpected(stepError(row.error()));
      if (!*row) return rows;
      Row values;
      for (int c = 0; c < stmt->ColumnCount(); ++c) values.push_back(dbutils::GetString(*stmt, c));
      rows.push_back(std::move(values));
    }
  }

  // A violated unique constraint is kTaken, naming "table.column".
  Error stepError(Error error) const {
    constexpr std::string_view kUnique = "UNIQUE constraint failed: ";
    if ((sqlite3_extended_errcode(db_.Handle()) & 0xff) == SQLITE_CONSTRAINT &&
        error.text.starts_with(kUnique)) {
      return Error{ErrorCode::kTaken, error.text.substr(kUnique.size())};
    }
    return error;
  }

  localdb::Db db_;
  std::optional<dbutils::WriteTx> tx_;
};

}  // namespace

Result<std::unique_ptr<Connection>> OpenSqliteConnection(const std::string& path) {
  auto db = localdb::Db::OpenShared(path, kBusyTimeoutMs);
  if (!db) return Fail(fmt::format("open {}: {}", path, db.error().text));
  return std::make_unique<SqliteConnection>(std::move(*db));
}

}  // namespace vintu::server::storage
