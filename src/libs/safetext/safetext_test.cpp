/*
 * Checks that escape sequences lose their ESC, CSI, BEL and line-break bytes to U+FFFD, while
 * their printable remainder and valid multibyte text pass through unchanged.
 */
#include "libs/safetext/safetext.h"

#include <string>

#include <gtest/gtest.h>

namespace vintu::libs::safetext {
namespace {

TEST(Printable, ReplacesEveryControlAndInvalidByte) {
  struct Case {
    std::string in, want;
  };
  // The NUL case is built with an explicit length of 8 so that the embedded zero byte stays in the
  // input.
  const Case cases[] = {
      {"plain text, ünïcödé ✓", "plain text, ünïcödé ✓"},
      {"\x1b]8;;http://evil\x1b\\link\x1b]8;;\x1b\\",
       "\uFFFD]8;;http://evil\uFFFD\\link\uFFFD]8;;\uFFFD\\"},  // OSC 8 link
      {"\x1b]0;title\x07", "\uFFFD]0;title\uFFFD"},             // OSC 0 and BEL
      {"\x1b[2J", "\uFFFD[2J"},                                 // clear screen
      {"a\u009b2Jb", "a\uFFFD2Jb"},                             // C1 CSI
      {"tab\there\nnext\r", "tab\uFFFDhere\uFFFDnext\uFFFD"},
      {std::string("nul\0del\x7f", 8), "nul\uFFFDdel\uFFFD"},
      {"\xff\xc3(", "\uFFFD\uFFFD("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.want, Printable(c.in));
  }
}

}  // namespace
}  // namespace vintu::libs::safetext
