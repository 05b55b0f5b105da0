// The versioned schema of the account storage, upgraded step by step.
#pragma once

#include <cstdint>

#include "server/storage/connection.h"

namespace vintu::server::storage {

// The schema version this server writes and reads.
int64_t CurrentSchemaVersion();

// Brings the database behind `conn` to CurrentSchemaVersion by running, in
// order, each upgrade step above its stored version, in one transaction that
// excludes other servers doing the same. A database newer than this server
// knows: error "database schema version N is newer than this server (M)".
Result<> UpgradeSchema(Connection& conn);

}  // namespace vintu::server::storage
