/*
 * Checks HiddenEntries and NewestInEffect against a table of journals, each given as entry numbers
 * and undo links (entry, undid).
 */
#include <optional>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "interactions/journal/undo_order.h"

namespace vintu::interactions::journal {
namespace {

using store::journal::UndidLink;

TEST(UndoOrder, AnUndoHidesWhatItTookBackWhileItIsInEffectItself) {
  struct Case {
    const char* name;
    std::vector<int64_t> numbers;
    std::vector<UndidLink> links;
    std::set<int64_t> hidden;
    // The newest entry in effect numbered below 100, or none.
    std::optional<int64_t> newest;  // in effect, below 100
  };
  // Links from an undoer that is not listed, 1 or 4, hide nothing; in the last case 100 is not
  // below 100 and hides 1, so no entry is in effect.
  const Case cases[] = {
      {"plain changes", {1, 2, 3}, {}, {}, 3},
      {"an undo of the newest", {1, 2, 3}, {{3, 2}}, {2}, 3},
      {"the undo taken back: a redo", {1, 2, 3, 4}, {{3, 2}, {4, 3}}, {3}, 4},
      {"the redo taken back", {1, 2, 3, 4, 5}, {{3, 2}, {4, 3}, {5, 4}}, {2, 4}, 5},
      {"one undo of two", {1, 2, 3}, {{3, 2}, {3, 1}}, {1, 2}, 3},
      {"an undo of an undo and of what the first one took back",
       {1, 2, 3, 4},
       {{3, 2}, {4, 3}, {4, 2}},
       {2, 3},
       4},
      {"the undoer trimmed away: nothing is hidden by it", {2, 3}, {{1, 0}, {4, 3}}, {}, 3},
      {"every entry hidden but the pending undo's", {1, 100}, {{100, 1}}, {1}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.hidden, HiddenEntries(c.numbers, c.links));
    EXPECT_EQ(c.newest, NewestInEffect(c.numbers, c.links, 100));
  }
}

}  // namespace
}  // namespace vintu::interactions::journal
