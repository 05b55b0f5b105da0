/*
 * Checks DecideColumns' order of preference, window size over COLUMNS, and that no width counts
 * off a terminal.
 */
#include "colormgmt/terminal_width.h"

#include <gtest/gtest.h>

namespace vintu::colormgmt {
namespace {

TEST(TerminalWidth, WindowSizeFirstThenColumnsOnlyOnATerminal) {
  struct Case {
    bool terminal;
    int window;
    const char* env;
    int want;
  };
  // The rows cover the window size beating COLUMNS, the fallback to COLUMNS, rejected texts
  // (empty, non-numeric, trailing characters, negative, zero), and no width off a terminal.
  const Case cases[] = {
      {true, 60, nullptr, 60},  {true, 60, "100", 60},  {true, 0, "72", 72},
      {true, 0, nullptr, 0},    {true, 0, "", 0},       {true, 0, "wide", 0},
      {true, 0, "72x", 0},      {true, 0, "-5", 0},     {true, 0, "0", 0},
      {false, 60, "72", 0},     {false, 0, "72", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.terminal << " " << c.window << " "
                                    << (c.env ? c.env : "(unset)"));
    EXPECT_EQ(c.want, DecideColumns(c.terminal, c.window, c.env));
  }
}

}  // namespace
}  // namespace vintu::colormgmt
