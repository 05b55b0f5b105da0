// The SQLite backend of the account storage: one connection to a database file.
#pragma once

#include <memory>
#include <string>

#include "server/storage/connection.h"

namespace vintu::server::storage {

// Opens (creating when missing) the database file at `path` in WAL mode,
// waiting up to five seconds for locks held by other connections.
Result<std::unique_ptr<Connection>> OpenSqliteConnection(const std::string& path);

}  // namespace vintu::server::storage
