// The walk of a subtree over address rows already in memory.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "types/types.h"

namespace vintu::transform {

// The addresses of the subtree of `root_id` taken out of `all`: the root at
// level 0, then at each level every address whose ParentId is the id of an
// address of the level above, never the root again, down to `depth` levels
// below the root; an empty ParentId is no link. Each address comes once at
// most (its parent links lead to the root by one path), so a cycle of links
// through the root ends there. Ordered by level, then by CreatedAt and NumericId, both ascending or
// both descending (`desc`). Nothing when no address is the root.
std::vector<AddressSpaceRecord> WalkSubtree(std::vector<AddressSpaceRecord> all,
                                            std::string_view root_id, int64_t depth, bool desc);

}  // namespace vintu::transform
