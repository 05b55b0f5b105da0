// One database connection of the account storage, the seam between its two
// backends (SQLite and PostgreSQL): statements with text parameters,
// transactions and the schema version.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "types/error.h"

namespace vintu::server::storage {

using Row = std::vector<std::string>;

enum class Backend { kSqlite, kPostgres };

// A connection is used by one thread at a time.
class Connection {
 public:
  virtual ~Connection() = default;

  virtual Backend backend() const = 0;

  // Runs one statement with `params` bound by position to $1, $2, ... as
  // text, and returns its rows with every column as text (NULL reads as "").
  // A violated unique constraint gives kTaken whose text names the column as
  // "table.column" (accounts.email, accounts.email_key, accounts.fingerprint,
  // used_nonces.nonce, used_signatures.digest).
  virtual Result<std::vector<Row>> Run(std::string_view sql,
                                       const std::vector<std::string>& params) = 0;

  // Opens a write transaction that takes the write lock at once (SQLite:
  // BEGIN IMMEDIATE).
  virtual Result<> Begin() = 0;
  virtual Result<> Commit() = 0;
  // Undoes the open transaction; does nothing when none is open.
  virtual void Rollback() = 0;

  // Opens the transaction in which the schema is upgraded: only one
  // connection to the database is inside it at a time, also across processes.
  virtual Result<> BeginSchemaChange() = 0;
  // The schema version stored in the database (0 for a new database); called
  // inside the schema transaction.
  virtual Result<int64_t> SchemaVersion() = 0;
  virtual Result<> SetSchemaVersion(int64_t version) = 0;
};

}  // namespace vintu::server::storage
