// The work queue: a queue root (a "ref" address aliased your_q) pointing at a
// queue node (an item titled "(Your Q)"), whose direct children are the entries.
#pragma once

#include <string>

#include "types/error.h"

namespace vintu::interactions::q {

// The queue root's id: the row aliased "your_q" with a non-empty object_id.
// None: NoRows.
Result<std::string> GetQ();

// GetQ, creating the queue root, the queue node and its item when there is
// no root. Returns the root's id.
Result<std::string> InitQ();

}  // namespace vintu::interactions::q
