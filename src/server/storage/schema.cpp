/*
 * Holds the schema as ordered upgrade steps for SQLite and for PostgreSQL, and brings a database
 * up to date. UpgradeSchema opens the backend's schema transaction, reads the stored version, runs
 * each missing step statement by statement, and records the new version after each one. It commits
 * once at the end, so a failure anywhere rolls back every step and the version together.
 */
#include "server/storage/schema.h"

#include <span>
#include <string_view>

#include <fmt/format.h>

namespace vintu::server::storage {
namespace {

// Step N brings a database from version N-1 to version N. Steps are never
// edited once released; a change to the schema is a new step.
constexpr std::string_view kSqliteSteps[] = {
    "CREATE TABLE accounts ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " email TEXT NOT NULL UNIQUE,"
    " fingerprint TEXT NOT NULL UNIQUE,"
    " public_key TEXT NOT NULL,"
    " created_at INTEGER NOT NULL);"
    "CREATE TABLE used_nonces ("
    " nonce TEXT NOT NULL PRIMARY KEY,"
    " used_at INTEGER NOT NULL) WITHOUT ROWID",
    // 2: addresses compared without ASCII case; spent signatures; records
    // that expire; calendars uploaded per account.
    "ALTER TABLE accounts ADD COLUMN email_key TEXT;"
    "UPDATE accounts SET email_key = lower(email);"
    "CREATE UNIQUE INDEX accounts_email_key ON accounts (email_key);"
    "CREATE INDEX used_nonces_used_at ON used_nonces (used_at);"
    "CREATE TABLE used_signatures ("
    " digest TEXT NOT NULL PRIMARY KEY,"
    " used_at INTEGER NOT NULL) WITHOUT ROWID;"
    "CREATE INDEX used_signatures_used_at ON used_signatures (used_at);"
    "CREATE TABLE calendars ("
    " account_id INTEGER NOT NULL PRIMARY KEY REFERENCES accounts (id),"
    " ics TEXT NOT NULL,"
    " uploaded_at INTEGER NOT NULL)",
};

// Each PostgreSQL step matches the SQLite step at the same index; the constraints are named so
// that ConstraintColumn can map violations to columns.
constexpr std::string_view kPostgresSteps[] = {
    "CREATE TABLE accounts ("
    " id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
    " email TEXT NOT NULL CONSTRAINT accounts_email_unique UNIQUE,"
    " fingerprint TEXT NOT NULL CONSTRAINT accounts_fingerprint_unique UNIQUE,"
    " public_key TEXT NOT NULL,"
    " created_at BIGINT NOT NULL);"
    "CREATE TABLE used_nonces ("
    " nonce TEXT NOT NULL CONSTRAINT used_nonces_pkey PRIMARY KEY,"
    " used_at BIGINT NOT NULL)",
    "ALTER TABLE accounts ADD COLUMN email_key TEXT;"
    "UPDATE accounts SET email_key ="
    " translate(email, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz');"
    "ALTER TABLE accounts ADD CONSTRAINT accounts_email_key_unique UNIQUE (email_key);"
    "CREATE INDEX used_nonces_used_at ON used_nonces (used_at);"
    "CREATE TABLE used_signatures ("
    " digest TEXT NOT NULL CONSTRAINT used_signatures_pkey PRIMARY KEY,"
    " used_at BIGINT NOT NULL);"
    "CREATE INDEX used_signatures_used_at ON used_signatures (used_at);"
    "CREATE TABLE calendars ("
    " account_id BIGINT NOT NULL PRIMARY KEY REFERENCES accounts (id),"
    " ics TEXT NOT NULL,"
    " uploaded_at BIGINT NOT NULL)",
};

// CurrentSchemaVersion counts only the SQLite steps, so both backends must have the same number.
static_assert(std::size(kSqliteSteps) == std::size(kPostgresSteps));

std::span<const std::string_view> Steps(Backend backend) {
  if (backend == Backend::kSqlite) return kSqliteSteps;
  return kPostgresSteps;
}

// Runs each statement of a step; a step may hold several, separated by ";".
Result<> RunStep(Connection& conn, std::string_view step) {
  // Splitting on ";" means no step may hold a ";" inside a literal. For "A;B", "A" runs first,
  // then "B"; text after the last ";" runs as its own statement.
  while (!step.empty()) {
    size_t end = step.find(';');
    std::string_view statement = step.substr(0, end);
    auto done = conn.Run(statement, {});
    if (!done) return std::unexpected(done.error());
    // When no ";" is left, the remaining text was the last statement, and the loop ends.
    step = end == std::string_view::npos ? std::string_view() : step.substr(end + 1);
  }
  return {};
}

}  // namespace

int64_t CurrentSchemaVersion() { return static_cast<int64_t>(std::size(kSqliteSteps)); }

Result<> UpgradeSchema(Connection& conn) {
  auto begun = conn.BeginSchemaChange();
  if (!begun) return std::unexpected(begun.error());
  auto version = conn.SchemaVersion();
  if (!version) {
    conn.Rollback();
    return std::unexpected(version.error());
  }
  // Step N of the version scheme is at index N - 1 in this span.
  std::span<const std::string_view> steps = Steps(conn.backend());
  const int64_t current = CurrentSchemaVersion();
  // A database written by a newer server is refused untouched rather than read with an older
  // schema.
  if (*version > current) {
    conn.Rollback();
    return Fail(fmt::format("database schema version {} is newer than this server ({})", *version,
                            current));
  }
  // With a stored version of 1 and a current version of 2, only steps[1] runs, and the version is
  // then set to 2.
  for (int64_t v = *version; v < current; ++v) {
    auto done = RunStep(conn, steps[static_cast<size_t>(v)]);
    // Each new version is written inside the same transaction, so a failed later step also undoes
    // earlier version bumps.
    if (done) done = conn.SetSchemaVersion(v + 1);
    if (!done) {
      conn.Rollback();
      // Step 2 builds the unique email_key from lower-cased addresses; two stored addresses that
      // differ only in case violate it, which gets a message the operator can act on.
      if (done.error().code == ErrorCode::kTaken && done.error().text == "accounts.email_key") {
        return Fail(
            "cannot upgrade the account database: two accounts have e-mail addresses that differ "
            "only in the case of their letters; change one of them first");
      }
      return std::unexpected(done.error());
    }
  }
  auto committed = conn.Commit();
  if (!committed) {
    // After a failed commit the transaction is rolled back, so the connection is not left inside
    // it.
    conn.Rollback();
    return std::unexpected(committed.error());
  }
  return {};
}

}  // namespace vintu::server::storage
