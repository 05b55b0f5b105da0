#include "charts/side_by_side.h"

#include <gtest/gtest.h>

namespace vintu::charts {
namespace {

TEST(RenderSideBySide, PadsTheFirstBlockByCodePoints) {
  EXPECT_EQ("ab   1\n╭─╮  2\n     3", RenderSideBySide("ab\n╭─╮", "1\n2\n3", 2));
  EXPECT_EQ("a  1\nbbb\ncc ", RenderSideBySide("a\nbbb\ncc", "1", 0));
  EXPECT_EQ("x     ", RenderSideBySide("x", "", 5));
}

TEST(RenderSideBySide, LinesAndWidths) {
  EXPECT_EQ(3u, LongestLine({"a", "▒▒▒", ""}));
  EXPECT_EQ("", GetLine({"a"}, 1));
}

}  // namespace
}  // namespace vintu::charts
