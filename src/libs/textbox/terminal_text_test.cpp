#include "libs/textbox/terminal_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vintu::libs::textbox {
namespace {

using Lines = std::vector<std::string>;

TEST(DisplayWidth, CountsColumnsNotBytes) {
  struct Case {
    const char* text;
    int width;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"abc", 3},
           {"日本", 4},                // wide characters
           {"e\u0301", 1},             // combining accent
           {"\x1b[31mred\x1b[0m", 3},  // SGR sequences take no room
           {"\x1b[01;34mx\x1b[m", 1},
           {"\x1b[2Jx", 1},  // other CSI sequences are dropped
           {"a\tb", 5},      // tab to the next stop of 4
           {"\xff\xfe", 2},  // invalid bytes: one column each
           {"\x1b", 1},      // a lone ESC is a control character
           {"a\x07\n", 3},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.width, DisplayWidth(c.text));
  }
}

TEST(WrapLines, CutsLinesAtTheLimit) {
  struct Case {
    const char* text;
    int limit;
    Lines want;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"abcdefg", 3, {"abc", "def", "g"}},
           {"abc", 3, {"abc"}},
           {"abcdefg", 0, {"abcdefg"}},
           {"a\n\nb\n", 3, {"a", "", "b", ""}},
           {"ab日本", 3, {"ab", "日", "本"}},  // a wide character is not split
           {"日", 1, {"日"}},                  // nor dropped when wider than the limit
           {"ab\u0301c", 2, {"ab\u0301", "c"}},
           {"a\tb", 2, {"a ", "  ", "b"}},
           {"a\xff\x1b[2Jb\x1b", 0, {"a\uFFFDb\uFFFD"}},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.want, WrapLines(c.text, c.limit));
  }
}

TEST(WrapLines, CarriesOpenStylesAcrossCuts) {
  EXPECT_EQ((Lines{"\x1b[1mab\x1b[0m", "\x1b[1mcd\x1b[0m"}), WrapLines("\x1b[1mabcd\x1b[0m", 2));
  // Across source lines too, and two styles at once.
  EXPECT_EQ((Lines{"\x1b[35m\x1b[4ma\x1b[0m", "\x1b[35m\x1b[4mb\x1b[m"}),
            WrapLines("\x1b[35m\x1b[4ma\nb\x1b[m", 0));
  // Closed styles are not reopened.
  EXPECT_EQ((Lines{"\x1b[1ma\x1b[0mb", "c"}), WrapLines("\x1b[1ma\x1b[0mbc", 2));
}

TEST(Truncate, KeepsTheFirstColumnsAndClosesStyles) {
  EXPECT_EQ("\x1b[1mabc\x1b[0m", Truncate("\x1b[1mabcdef", 3));
  EXPECT_EQ("a", Truncate("a日", 2));
  EXPECT_EQ("ab", Truncate("ab", 5));
}

}  // namespace
}  // namespace vintu::libs::textbox
