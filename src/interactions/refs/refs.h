// Saving the references of a rendered view, replacing the stored ones.
#pragma once

#include <cstdint>
#include <vector>

#include "localdb/db_handle.h"
#include "types/error.h"
#include "types/types.h"

namespace vintu::interactions::refs {

// Replaces the stored references with `refs`, in one transaction: on error
// the table keeps what it held before.
Result<> SaveRefs(localdb::Db& db, const std::vector<TextRef>& refs);

// The stored reference number `num`, or NoRows.
Result<RefRecord> Lookup(localdb::Db& db, int64_t num);

}  // namespace vintu::interactions::refs
