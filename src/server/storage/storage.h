// The account storage of the server: accounts (e-mail, key fingerprint,
// public key) and used nonces, on SQLite or PostgreSQL. Every operation is
// one transaction, and uniqueness is enforced by the database, so several
// servers on one PostgreSQL database refuse each other's duplicates.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "server/storage/connection_pool.h"
#include "types/error.h"

namespace vintu::server::storage {

struct Account {
  std::string Email;
  std::string Fingerprint;  // "SHA256:" fingerprint of the key, unique
  std::string PublicKey;    // standard base64 of the key's wire-format blob
};

// Thread-safe: each operation borrows a connection from the pool.
class Storage {
 public:
  explicit Storage(std::unique_ptr<ConnectionPool> pool) : pool_(std::move(pool)) {}

  Backend backend() const { return pool_->backend(); }

  // Adds `account` and, when `nonce` is not empty, records the nonce as used.
  // Errors: kTaken "e-mail already registered" or "key already registered";
  // kNonceUsed "nonce already used". Nothing is written on error.
  Result<> Register(const Account& account, std::string_view nonce);

  // The account whose key has `fingerprint`. None: NoRows.
  Result<Account> FindByFingerprint(std::string_view fingerprint);

  // Replaces the e-mail of the account with `fingerprint` and `current_email`
  // by `new_email`, recording a non-empty `nonce`. No such account: NoRows;
  // kTaken "e-mail already registered"; kNonceUsed.
  Result<> ChangeEmail(std::string_view fingerprint, std::string_view current_email,
                       std::string_view new_email, std::string_view nonce);

  // Replaces the key of the account with `fingerprint` and `email` by the key
  // `new_public_key` whose fingerprint is `new_fingerprint`, in one
  // statement: afterwards the old fingerprint finds nothing. No such account:
  // NoRows; the new key registered already: kTaken "key already registered".
  Result<> ChangeKey(std::string_view fingerprint, std::string_view email,
                     std::string_view new_fingerprint, std::string_view new_public_key);

  // Records `nonce` as used. A second use, by any server on the same
  // database: kNonceUsed "nonce already used". An empty nonce: kMalformed.
  Result<> ConsumeNonce(std::string_view nonce);

 private:
  std::unique_ptr<ConnectionPool> pool_;
};

// Opens the storage named by `db`: a postgresql:// (or postgres://) URL, or
// else the path of an SQLite file, created when missing. Opens `connections`
// connections to PostgreSQL, one to SQLite, and upgrades the schema. Errors
// never contain the URL.
Result<std::unique_ptr<Storage>> OpenStorage(const std::string& db, size_t connections);

}  // namespace vintu::server::storage
