// The PostgreSQL backend of the account storage: one libpq connection.
#pragma once

#include <memory>
#include <string>

#include "server/storage/connection.h"

namespace vintu::server::storage {

// Connects to the PostgreSQL database named by `url` (a postgresql:// URL).
// The error text never contains the URL, which may hold a password.
Result<std::unique_ptr<Connection>> OpenPostgresConnection(const std::string& url);

}  // namespace vintu::server::storage
