/*
 * Checks Decide against a table of terminal and environment cases, and checks Palette's escape
 * output in both its on and off forms.
 */
#include "colormgmt/colormgmt.h"

#include <gtest/gtest.h>

namespace vintu::colormgmt {
namespace {

TEST(Colour, DecisionTable) {
  struct Case {
    bool terminal;
    const char* no_color;
    const char* term;
    bool want;
  };
  // A null pointer stands for an unset variable. The TERM comparison is case-sensitive, so "Dumb"
  // keeps colour on.
  const Case cases[] = {
      {true, nullptr, "xterm-256color", true},
      {true, nullptr, nullptr, true},
      {true, "", "xterm", true},  // an empty NO_COLOR does not count
      {true, "1", "xterm", false},
      {true, "0", "xterm", false},  // any value does
      {true, nullptr, "dumb", false},
      {true, nullptr, "Dumb", true},
      {false, nullptr, "xterm", false},
      {false, "", nullptr, false},
  };
  for (const Case& c : cases) {
    // The trace prints each row's inputs, with "<unset>" for null, so a failure shows which row
    // broke.
    SCOPED_TRACE(testing::Message() << c.terminal << " " << (c.no_color ? c.no_color : "<unset>")
                                    << " " << (c.term ? c.term : "<unset>"));
    EXPECT_EQ(c.want, Decide(c.terminal, c.no_color, c.term));
  }
}

TEST(Colour, PaintWrapsOnlyWhenOn) {
  EXPECT_EQ("\x1b[31mx\x1b[0m", kColoured.Red("x"));
  EXPECT_EQ("\x1b[30;47m[a]\x1b[0m", kColoured.Highlight("[a]"));
  EXPECT_EQ("x", kPlain.Red("x"));
}

}  // namespace
}  // namespace vintu::colormgmt
