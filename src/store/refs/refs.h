// The numbered text references of the latest rendered view (table refs).
#pragma once

#include "localdb/database_layer.h"

#include <cstdint>
#include <string_view>

#include "dbutils/transaction.h"
#include "types/error.h"
#include "types/types.h"

namespace vintu::store::refs {

// Deletes every stored reference.
Result<> ClearRefs(const dbutils::WriteTx& tx);

// Stores reference `num` with `body`, stamped now. On failure logs "Could not
// save ref to refs table: {}" at error level and returns the error.
Result<> SaveRef(const dbutils::WriteTx& tx, int64_t num, std::string_view body);

// The newest reference numbered `num`. None: NoRows.
Result<RefRecord> GetRef(const dbutils::Tx& tx, int64_t num);

}  // namespace vintu::store::refs
