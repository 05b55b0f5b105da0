// Row reading shared by the address-space statements.
#pragma once

#include "dbutils/dbutils.h"
#include "types/types.h"

namespace vintu::store::address_space {

// The ten columns of address_space, in table order, starting at column `first`.
AddressSpaceRecord ReadAddressRecord(const dbutils::Statement& stmt, int first = 0);

}  // namespace vintu::store::address_space
