// Row reading shared by the address-space statements.
#pragma once

#include "localdb/database_layer.h"

#include <vector>

#include "dbutils/dbutils.h"
#include "types/error.h"
#include "types/types.h"

namespace vintu::store::address_space {

// The columns every address statement selects, in this order, starting at
// column `first`: id, parent_id, tln_id, numeric_id, object_type, object_id,
// alias, special, created_at, updated_at.
AddressSpaceRecord ReadAddressRecord(const dbutils::Statement& stmt, int first = 0);

// Steps `stmt` to the end and reads the address columns of every row.
Result<std::vector<AddressSpaceRecord>> ReadAddresses(dbutils::Statement& stmt);

}  // namespace vintu::store::address_space
