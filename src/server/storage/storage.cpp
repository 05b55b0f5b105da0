#include "server/storage/storage.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "server/storage/postgres_connection.h"
#include "server/storage/schema.h"
#include "server/storage/sqlite_connection.h"

namespace vintu::server::storage {
namespace {

constexpr char kInsertNonceSql[] = "INSERT INTO used_nonces (nonce, used_at) VALUES ($1, $2)";
constexpr char kInsertSignatureSql[] =
    "INSERT INTO used_signatures (digest, used_at) VALUES ($1, $2)";
constexpr char kInsertAccountSql[] =
    "INSERT INTO accounts (email, email_key, fingerprint, public_key, created_at) "
    "VALUES ($1, $2, $3, $4, $5)";
constexpr char kFindByFingerprintSql[] =
    "SELECT id, email, fingerprint, public_key FROM accounts WHERE fingerprint = $1";
constexpr char kChangeEmailSql[] =
    "UPDATE accounts SET email = $1, email_key = $2 WHERE fingerprint = $3 AND email_key = $4 "
    "RETURNING id";
constexpr char kChangeKeySql[] =
    "UPDATE accounts SET fingerprint = $1, public_key = $2 WHERE fingerprint = $3 "
    "AND email_key = $4 RETURNING id";
constexpr char kSaveCalendarSql[] =
    "INSERT INTO calendars (account_id, ics, uploaded_at) "
    "SELECT id, CAST($2 AS TEXT), CAST($3 AS BIGINT) FROM accounts WHERE id = $1 "
    "ON CONFLICT (account_id) DO UPDATE SET ics = excluded.ics, uploaded_at = excluded.uploaded_at "
    "RETURNING account_id";
constexpr char kLoadCalendarSql[] =
    "SELECT ics, uploaded_at FROM calendars WHERE account_id = $1";
constexpr char kForgetNoncesSql[] = "DELETE FROM used_nonces WHERE used_at < $1";
constexpr char kForgetSignaturesSql[] = "DELETE FROM used_signatures WHERE used_at < $1";

std::string Now() { return std::to_string(std::time(nullptr)); }

// Gives a violated unique constraint the meaning callers test for.
Error Explain(Error err) {
  if (err.code != ErrorCode::kTaken) return err;
  if (err.text == "accounts.email" || err.text == "accounts.email_key") {
    return Error{ErrorCode::kTaken, "e-mail already registered"};
  }
  if (err.text == "accounts.fingerprint") return Error{ErrorCode::kTaken, "key already registered"};
  if (err.text == "used_nonces.nonce") return Error{ErrorCode::kNonceUsed, "nonce already used"};
  if (err.text == "used_signatures.digest") {
    return Error{ErrorCode::kNonceUsed, "signature already used"};
  }
  return Error{ErrorCode::kOther, "unique constraint failed: " + err.text};
}

// A write transaction on one connection, rolled back unless committed.
class Transaction {
 public:
  explicit Transaction(Connection& conn) : conn_(conn) {}
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction() {
    if (open_) conn_.Rollback();
  }

  Result<> Begin() {
    auto begun = conn_.Begin();
    if (!begun) return std::unexpected(begun.error());
    open_ = true;
    return {};
  }

  Result<> Commit() {
    auto done = conn_.Commit();
    if (!done) return std::unexpected(Explain(done.error()));
    open_ = false;
    return {};
  }

 private:
  Connection& conn_;
  bool open_ = false;
};

// Runs `sql` and reports whether it returned a row; errors are explained.
Result<bool> RunForRow(Connection& conn, std::string_view sql, const std::vector<std::string>& params) {
  auto rows = conn.Run(sql, params);
  if (!rows) return std::unexpected(Explain(rows.error()));
  return !rows->empty();
}

// Records what a request spent, inside the caller's transaction.
Result<> RecordSpent(Connection& conn, const Spent& spent) {
  const std::string now = Now();
  if (!spent.Nonce.empty()) {
    auto done = RunForRow(conn, kInsertNonceSql, {spent.Nonce, now});
    if (!done) return std::unexpected(done.error());
  }
  for (const std::string& digest : spent.SignatureDigests) {
    if (digest.empty()) continue;
    auto done = RunForRow(conn, kInsertSignatureSql, {digest, now});
    if (!done) return std::unexpected(done.error());
  }
  return {};
}

// Runs `sql` with `params` and records `spent` in one transaction; an
// update that finds no row is NoRows.
Result<> WriteSpending(Connection& conn, std::string_view sql, const std::vector<std::string>& params,
                       const Spent& spent, bool needs_row) {
  Transaction tx(conn);
  auto begun = tx.Begin();
  if (!begun) return std::unexpected(begun.error());
  auto recorded = RecordSpent(conn, spent);
  if (!recorded) return std::unexpected(recorded.error());
  auto written = RunForRow(conn, sql, params);
  if (!written) return std::unexpected(written.error());
  if (needs_row && !*written) return std::unexpected(NoRows());
  return tx.Commit();
}

}  // namespace

std::string EmailKey(std::string_view email) {
  std::string key(email);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

Result<> Storage::Register(const Account& account, const Spent& spent) {
  auto conn = pool_->Acquire();
  return WriteSpending(*conn, kInsertAccountSql,
                       {account.Email, EmailKey(account.Email), account.Fingerprint,
                        account.PublicKey, Now()},
                       spent, false);
}

Result<Account> Storage::FindByFingerprint(std::string_view fingerprint) {
  auto conn = pool_->Acquire();
  auto rows = conn->Run(kFindByFingerprintSql, {std::string(fingerprint)});
  if (!rows) return std::unexpected(rows.error());
  if (rows->empty()) return std::unexpected(NoRows());
  const Row& row = rows->front();
  return Account{row[1], row[2], row[3], row[0]};
}

Result<> Storage::ChangeEmail(std::string_view fingerprint, std::string_view current_email,
                              std::string_view new_email, const Spent& spent) {
  auto conn = pool_->Acquire();
  return WriteSpending(*conn, kChangeEmailSql,
                       {std::string(new_email), EmailKey(new_email), std::string(fingerprint),
                        EmailKey(current_email)},
                       spent, true);
}

Result<> Storage::ChangeKey(std::string_view fingerprint, std::string_view email,
                            std::string_view new_fingerprint, std::string_view new_public_key,
                            const Spent& spent) {
  auto conn = pool_->Acquire();
  return WriteSpending(*conn, kChangeKeySql,
                       {std::string(new_fingerprint), std::string(new_public_key),
                        std::string(fingerprint), EmailKey(email)},
                       spent, true);
}

Result<> Storage::Consume(const Spent& spent) {
  if (spent.Nonce.empty()) return std::unexpected(Error{ErrorCode::kMalformed, "empty nonce"});
  auto conn = pool_->Acquire();
  Transaction tx(*conn);
  auto begun = tx.Begin();
  if (!begun) return std::unexpected(begun.error());
  auto recorded = RecordSpent(*conn, spent);
  if (!recorded) return std::unexpected(recorded.error());
  return tx.Commit();
}

Result<> Storage::SaveCalendar(std::string_view account_id, std::string_view ics, std::time_t now) {
  auto conn = pool_->Acquire();
  auto saved = RunForRow(*conn, kSaveCalendarSql,
                         {std::string(account_id), std::string(ics), std::to_string(now)});
  if (!saved) return std::unexpected(saved.error());
  if (!*saved) return std::unexpected(NoRows());
  return {};
}

Result<std::optional<StoredCalendar>> Storage::LoadCalendar(std::string_view account_id) {
  auto conn = pool_->Acquire();
  auto rows = conn->Run(kLoadCalendarSql, {std::string(account_id)});
  if (!rows) return std::unexpected(rows.error());
  if (rows->empty()) return std::nullopt;
  const Row& row = rows->front();
  return StoredCalendar{row[0], static_cast<std::time_t>(std::stoll(row[1]))};
}

Result<> Storage::ForgetSpentBefore(std::time_t before) {
  auto conn = pool_->Acquire();
  for (const char* sql : {kForgetNoncesSql, kForgetSignaturesSql}) {
    auto done = conn->Run(sql, {std::to_string(before)});
    if (!done) return std::unexpected(done.error());
  }
  return {};
}

Result<std::unique_ptr<Storage>> OpenStorage(const std::string& db, size_t connections) {
  const bool postgres = db.starts_with("postgresql://") || db.starts_with("postgres://");
  // SQLite admits one writer at a time and makes the others sleep and retry;
  // with one connection, a server's requests queue for it without sleeping.
  const size_t count = postgres ? std::max<size_t>(connections, 1) : 1;
  std::vector<std::unique_ptr<Connection>> opened;
  for (size_t i = 0; i < count; ++i) {
    auto conn = postgres ? OpenPostgresConnection(db) : OpenSqliteConnection(db);
    if (!conn) return std::unexpected(conn.error());
    if (i == 0) {
      auto upgraded = UpgradeSchema(**conn);
      if (!upgraded) return std::unexpected(upgraded.error());
    }
    opened.push_back(std::move(*conn));
  }
  return std::make_unique<Storage>(std::make_unique<ConnectionPool>(std::move(opened)));
}

}  // namespace vintu::server::storage
