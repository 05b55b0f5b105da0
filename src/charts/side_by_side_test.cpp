/*
 * Tests padding by code points, the width at which the blocks stack, and the line helpers.
 */
#include "charts/side_by_side.h"

#include <gtest/gtest.h>

namespace vintu::charts {
namespace {

TEST(RenderSideBySide, PadsTheFirstBlockByCodePoints) {
  EXPECT_EQ("ab   1\n╭─╮  2\n     3", RenderSideBySide("ab\n╭─╮", "1\n2\n3", 2));
  // Left lines are padded even where the right block has no line, hence the trailing spaces.
  EXPECT_EQ("a  1\nbbb\ncc ", RenderSideBySide("a\nbbb\ncc", "1", 0));
  EXPECT_EQ("x     ", RenderSideBySide("x", "", 5));
}

TEST(RenderSideBySide, StacksTheBlocksOnlyWhenTooWide) {
  struct Case {
    int width;
    const char* want;
  };
  // The joined width is 3 + 2 + 1 = 6, so 6 still fits, 5 stacks, and 0 sets no limit.
  for (const Case& c : std::initializer_list<Case>{
           {0, "ab   1\n╭─╮  2\n     3"},
           {6, "ab   1\n╭─╮  2\n     3"},
           {5, "ab\n╭─╮\n\n1\n2\n3"},
       }) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(c.want, RenderSideBySideWithin("ab\n╭─╮", "1\n2\n3", 2, c.width));
  }
}

TEST(RenderSideBySide, LinesAndWidths) {
  EXPECT_EQ(3u, LongestLine({"a", "▒▒▒", ""}));
  EXPECT_EQ("", GetLine({"a"}, 1));
}

}  // namespace
}  // namespace vintu::charts
