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
constexpr char kInsertAccountSql[] =
    "INSERT INTO accounts (email, fingerprint, public_key, created_at) VALUES ($1, $2, $3, $4)";
constexpr char kFindByFingerprintSql[] =
    "SELECT email, fingerprint, public_key FROM accounts WHERE fingerprint = $1";
constexpr char kChangeEmailSql[] =
    "UPDATE accounts SET email = $1 WHERE fingerprint = $2 AND email = $3 RETURNING id";
constexpr char kChangeKeySql[] =
    "UPDATE accounts SET fingerprint = $1, public_key = $2 WHERE fingerprint = $3 AND email = $4 "
    "RETURNING id";

std::string Now() { return std::to_string(std::time(nullptr)); }

// Gives a violated unique constraint the meaning callers test for.
Error Explain(Error err) {
  if (err.code != ErrorCode::kTaken) return err;
  if (err.text == "accounts.email") return Error{ErrorCode::kTaken, "e-mail already registered"};
  if (err.text == "accounts.fingerprint") return Error{ErrorCode::kTaken, "key already registered"};
  if (err.text == "used_nonces.nonce") return Error{ErrorCode::kNonceUsed, "nonce already used"};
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

Result<> RecordNonce(Connection& conn, std::string_view nonce) {
  if (nonce.empty()) return {};
  auto done = RunForRow(conn, kInsertNonceSql, {std::string(nonce), Now()});
  if (!done) return std::unexpected(done.error());
  return {};
}

}  // namespace

Result<> Storage::Register(const Account& account, std::string_view nonce) {
  auto conn = pool_->Acquire();
  Transaction tx(*conn);
  auto begun = tx.Begin();
  if (!begun) return std::unexpected(begun.error());
  auto recorded = RecordNonce(*conn, nonce);
  if (!recorded) return std::unexpected(recorded.error());
  auto inserted =
      RunForRow(*conn, kInsertAccountSql, {account.Email, account.Fingerprint, account.PublicKey, Now()});
  if (!inserted) return std::unexpected(inserted.error());
  return tx.Commit();
}

Result<Account> Storage::FindByFingerprint(std::string_view fingerprint) {
  auto conn = pool_->Acquire();
  auto rows = conn->Run(kFindByFingerprintSql, {std::string(fingerprint)});
  if (!rows) return std::unexpected(rows.error());
  if (rows->empty()) return std::unexpected(NoRows());
  const Row& row = rows->front();
  return Account{row[0], row[1], row[2]};
}

Result<> Storage::ChangeEmail(std::string_view fingerprint, std::string_view current_email,
                              std::string_view new_email, std::string_view nonce) {
  auto conn = pool_->Acquire();
  Transaction tx(*conn);
  auto begun = tx.Begin();
  if (!begun) return std::unexpected(begun.error());
  auto recorded = RecordNonce(*conn, nonce);
  if (!recorded) return std::unexpected(recorded.error());
  auto updated = RunForRow(*conn, kChangeEmailSql,
                           {std::string(new_email), std::string(fingerprint), std::string(current_email)});
  if (!updated) return std::unexpected(updated.error());
  if (!*updated) return std::unexpected(NoRows());
  return tx.Commit();
}

Result<> Storage::ChangeKey(std::string_view fingerprint, std::string_view email,
                            std::string_view new_fingerprint, std::string_view new_public_key) {
  auto conn = pool_->Acquire();
  auto updated = RunForRow(*conn, kChangeKeySql,
                           {std::string(new_fingerprint), std::string(new_public_key),
                            std::string(fingerprint), std::string(email)});
  if (!updated) return std::unexpected(updated.error());
  if (!*updated) return std::unexpected(NoRows());
  return {};
}

Result<> Storage::ConsumeNonce(std::string_view nonce) {
  if (nonce.empty()) return std::unexpected(Error{ErrorCode::kMalformed, "empty nonce"});
  auto conn = pool_->Acquire();
  return RecordNonce(*conn, nonce);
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
