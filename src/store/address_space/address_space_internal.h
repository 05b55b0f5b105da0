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

// ReadAddressRecord from column 0: the row reader of QueryOne and QueryAll.
AddressSpaceRecord ReadAddressRow(const dbutils::Statement& stmt);

}  // namespace vintu::store::address_space
