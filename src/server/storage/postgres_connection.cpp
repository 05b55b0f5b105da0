/*
 * Puts the storage Connection interface on top of one libpq connection. Every statement goes
 * through Run, which sends text parameters with PQexecParams and returns each value as a string of
 * its reported length. A unique-constraint violation becomes kTaken, named by table and column.
 * Transactions are plain BEGIN/COMMIT/ROLLBACK statements; a schema change also takes a
 * transaction-scoped advisory lock and makes sure the one-row version table exists.
 */
#include "server/storage/postgres_connection.h"

#include <libpq-fe.h>

#include <charconv>

#include <fmt/format.h>

namespace vintu::server::storage {
namespace {

struct PgFinish {
  // Lets PgHandle close the connection with PQfinish when the handle goes out of scope.
  void operator()(PGconn* p) const { PQfinish(p); }
};
struct PgClear {
  // Lets PgResult free each result with PQclear on every return path of Run.
  void operator()(PGresult* p) const { PQclear(p); }
};
using PgHandle = std::unique_ptr<PGconn, PgFinish>;
using PgResult = std::unique_ptr<PGresult, PgClear>;

// Serialises schema upgrades of all servers on one database.
constexpr char kSchemaLockSql[] = "SELECT pg_advisory_xact_lock(7061626)";
// Created if missing, so that SchemaVersion can also read a new database; an empty table reads as
// version 0.
constexpr char kCreateVersionTableSql[] =
    "CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)";
constexpr char kGetVersionSql[] = "SELECT version FROM schema_version";
constexpr char kInsertVersionSql[] = "INSERT INTO schema_version (version) VALUES ($1)";
constexpr char kUpdateVersionSql[] = "UPDATE schema_version SET version = $1";

// The unique constraints of the schema, by the column they guard.
std::string ConstraintColumn(std::string_view constraint) {
  if (constraint == "accounts_email_unique") return "accounts.email";
  if (constraint == "accounts_fingerprint_unique") return "accounts.fingerprint";
  if (constraint == "accounts_email_key_unique") return "accounts.email_key";
  if (constraint == "used_nonces_pkey") return "used_nonces.nonce";
  if (constraint == "used_signatures_pkey") return "used_signatures.digest";
  // Any other constraint name is passed through unchanged as the kTaken text.
  return std::string(constraint);
}

std::string TrimmedMessage(const char* text) {
  std::string message = text == nullptr ? "" : text;
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  return message;
}

class PostgresConnection : public Connection {
 public:
  explicit PostgresConnection(PgHandle conn) : conn_(std::move(conn)) {}

  Backend backend() const override { return Backend::kPostgres; }

  Result<std::vector<Row>> Run(std::string_view sql,
                               const std::vector<std::string>& params) override {
    // A dropped connection is reset before each statement; if the reset fails, the statement below
    // fails and its error is returned.
    if (PQstatus(conn_.get()) != CONNECTION_OK) PQreset(conn_.get());
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (const std::string& p : params) {
      values.push_back(p.c_str());
      lengths.push_back(static_cast<int>(p.size()));
    }
    std::string text(sql);
    // Null parameter types let the server infer them, null formats send every parameter as text,
    // and 0 asks for text results.
    PgResult result(PQexecParams(conn_.get(), text.c_str(), static_cast<int>(params.size()),
                                 nullptr, values.data(), lengths.data(), nullptr, 0));
    if (result == nullptr) return Fail(TrimmedMessage(PQerrorMessage(conn_.get())));
    ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
      // SQLSTATE 23505 is PostgreSQL's unique_violation; every other failure becomes a plain error
      // with the server's message.
      if (state != nullptr && std::string_view(state) == "23505") {
        const char* constraint = PQresultErrorField(result.get(), PG_DIAG_CONSTRAINT_NAME);
        return std::unexpected(
            Error{ErrorCode::kTaken, ConstraintColumn(constraint == nullptr ? "" : constraint)});
      }
      return Fail(TrimmedMessage(PQresultErrorMessage(result.get())));
    }
    std::vector<Row> rows;
    for (int r = 0; r < PQntuples(result.get()); ++r) {
      Row row;
      for (int c = 0; c < PQnfields(result.get()); ++c) {
        // The value is copied by its reported length; a SQL NULL reads as an empty string.
        row.emplace_back(PQgetvalue(result.get(), r, c),
                         static_cast<size_t>(PQgetlength(result.get(), r, c)));
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  Result<> Begin() override { return Exec("BEGIN"); }
  Result<> Commit() override { return Exec("COMMIT"); }
  void Rollback() override {
    // ROLLBACK is sent only when a transaction is open or failed, so calling Rollback with none
    // open costs no round trip.
    if (PQtransactionStatus(conn_.get()) != PQTRANS_IDLE) (void)Exec("ROLLBACK");
  }

  Result<> BeginSchemaChange() override {
    // The lock is taken after BEGIN, so pg_advisory_xact_lock holds until the transaction ends,
    // and another server running the same step waits at it.
    for (const char* sql : {"BEGIN", kSchemaLockSql, kCreateVersionTableSql}) {
      auto done = Exec(sql);
      if (!done) {
        Rollback();
        return std::unexpected(done.error());
      }
    }
    return {};
  }

  Result<int64_t> SchemaVersion() override {
    auto rows = Run(kGetVersionSql, {});
    if (!rows) return std::unexpected(rows.error());
    int64_t version = 0;
    if (!rows->empty()) {
      const std::string& text = rows->front().front();
      // Text that from_chars cannot parse leaves the version at 0.
      std::from_chars(text.data(), text.data() + text.size(), version);
    }
    return version;
  }

  Result<> SetSchemaVersion(int64_t version) override {
    auto rows = Run(kGetVersionSql, {});
    if (!rows) return std::unexpected(rows.error());
    // The table holds at most one row: insert it when the table is empty, otherwise update it.
    auto done = Run(rows->empty() ? kInsertVersionSql : kUpdateVersionSql,
                    {std::to_string(version)});
    if (!done) return std::unexpected(done.error());
    return {};
  }

 private:
  Result<> Exec(const char* sql) {
    auto rows = Run(sql, {});
    if (!rows) return std::unexpected(rows.error());
    return {};
  }

  PgHandle conn_;
};

}  // namespace

Result<std::unique_ptr<Connection>> OpenPostgresConnection(const std::string& url) {
  PgHandle conn(PQconnectdb(url.c_str()));
  // PQconnectdb returns null only when libpq cannot allocate the connection object.
  if (conn == nullptr) return Fail("connect to PostgreSQL: out of memory");
  if (PQstatus(conn.get()) != CONNECTION_OK) {
    return Fail(fmt::format("connect to PostgreSQL: {}", TrimmedMessage(PQerrorMessage(conn.get()))));
  }
  // Notices (such as "relation already exists, skipping") are not errors.
  PQsetNoticeProcessor(conn.get(), [](void*, const char*) {}, nullptr);
  return std::make_unique<PostgresConnection>(std::move(conn));
}

}  // namespace vintu::server::storage
