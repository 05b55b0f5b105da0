// The account storage of the server: accounts (e-mail, key fingerprint,
// public key), their uploaded calendars, and what accepted requests spent
// (signed nonces and signature digests), on SQLite or PostgreSQL. Every
// operation is one transaction, and uniqueness is enforced by the database,
// so several servers on one PostgreSQL database refuse each other's
// duplicates.
#pragma once

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/storage/connection_pool.h"
#include "types/error.h"

namespace vintu::server::storage {

struct Account {
  std::string Email;
  std::string Fingerprint;  // "SHA256:" fingerprint of the key, unique
  std::string PublicKey;    // standard base64 of the key's wire-format blob
  std::string Id = {};      // set by the storage; "" in a record to register
};

// What an accepted signed request spends, so that it cannot be accepted
// again: its signed nonce and the digests of its signatures. Empty values
// are not recorded.
struct Spent {
  std::string Nonce;
  std::vector<std::string> SignatureDigests = {};
};

// An account's uploaded calendar.
struct StoredCalendar {
  std::string Ics;
  std::time_t UploadedAt = 0;
};

// The form under which e-mail addresses are compared: ASCII letters in lower
// case, every other byte as it is. Two addresses with the same key are one
// account.
std::string EmailKey(std::string_view email);

// Thread-safe: each operation borrows a connection from the pool.
class Storage {
 public:
  explicit Storage(std::unique_ptr<ConnectionPool> pool) : pool_(std::move(pool)) {}

  Backend backend() const { return pool_->backend(); }

  // Adds `account` and records `spent`. Errors: kTaken "e-mail already
  // registered" (an account's address has the same EmailKey) or "key already
  // registered"; kNonceUsed "nonce already used" or "signature already
  // used". Nothing is written on error.
  Result<> Register(const Account& account, const Spent& spent);

  // The account whose key has `fingerprint`. None: NoRows.
  Result<Account> FindByFingerprint(std::string_view fingerprint);

  // Replaces the e-mail of the account with `fingerprint` and an address
  // with the EmailKey of `current_email` by `new_email`, and records
  // `spent`. No such account: NoRows; kTaken "e-mail already registered";
  // kNonceUsed.
  Result<> ChangeEmail(std::string_view fingerprint, std::string_view current_email,
                       std::string_view new_email, const Spent& spent);

  // Replaces the key of the account with `fingerprint` and an address with
  // the EmailKey of `email` by the key `new_public_key` whose fingerprint is
  // `new_fingerprint`, and records `spent`: afterwards the old fingerprint
  // finds nothing. No such account: NoRows; the new key registered already:
  // kTaken "key already registered"; kNonceUsed.
  Result<> ChangeKey(std::string_view fingerprint, std::string_view email,
                     std::string_view new_fingerprint, std::string_view new_public_key,
                     const Spent& spent);

  // Records `spent`. A second use of its nonce or of one of its signatures,
  // by any server on the same database: kNonceUsed. An empty nonce:
  // kMalformed "empty nonce".
  Result<> Consume(const Spent& spent);

  // Makes `ics` the calendar of the account `account_id`, replacing any
  // earlier one. No such account: NoRows.
  Result<> SaveCalendar(std::string_view account_id, std::string_view ics, std::time_t now);

  // The calendar the account `account_id` uploaded; nothing when it has none.
  Result<std::optional<StoredCalendar>> LoadCalendar(std::string_view account_id);

  // Removes the records of nonces and signatures spent before `before`.
  Result<> ForgetSpentBefore(std::time_t before);

 private:
  std::unique_ptr<ConnectionPool> pool_;
};

// Opens the storage named by `db`: a postgresql:// (or postgres://) URL, or
// else the path of an SQLite file, created when missing. Opens `connections`
// connections to PostgreSQL, one to SQLite, and upgrades the schema. Errors
// never contain the URL.
Result<std::unique_ptr<Storage>> OpenStorage(const std::string& db, size_t connections);

}  // namespace vintu::server::storage
