// Which journal entries are in effect: every change is an entry, an undo
// included, and an undo hides the entries it took back for as long as it is
// in effect itself. Undoing the newest entry in effect is always exact: every
// newer entry is hidden, each one cancelled by a newer undo.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "store/journal/journal.h"

namespace vintu::interactions::journal {

// The entries of `numbers` (any order) that are taken back now, given the
// undo links `links`; a link of an entry that is not in `numbers` (trimmed)
// counts for nothing, and an entry not in `numbers` hides nothing.
std::set<int64_t> HiddenEntries(const std::vector<int64_t>& numbers,
                                const std::vector<store::journal::UndidLink>& links);

// The newest entry of `numbers` numbered below `below` that is in effect;
// none when every one is hidden.
std::optional<int64_t> NewestInEffect(const std::vector<int64_t>& numbers,
                                      const std::vector<store::journal::UndidLink>& links,
                                      int64_t below);

}  // namespace vintu::interactions::journal
