#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <re2/re2.h>

#include "libs/pgcliww/pgcliww.h"

namespace vintu::libs::pgcliww {
namespace {

// The bytes a terminal shows for `line`: the recognised codes take none.
size_t VisibleLength(std::string line) {
  RE2::GlobalReplace(&line, "\x1b\\[[0134]m", "");
  return line.size();
}

struct PlaceCase {
  const char* name;
  int current;  // CurrentLineCount before the word; the line holds current - 1 bytes
  std::string word;
  std::vector<Line> want_after_filler;  // the last line's words after the filler, then new lines
  int want_current;
};

TEST(BreakWordOverLines, PlacesWordsAtTheDescriptionWidth) {
  const std::string letters30 = "abcdefghijklmnopqrstuvwxyz0123";
  const std::vector<PlaceCase> cases = {
      {"14 bytes after 70 move whole", 70, std::string(14, 'w'), {{}, {std::string(14, 'w')}}, 15},
      {"16 bytes after 72 split near the middle",
       72,
       "abcdefghijklmnop",
       {{"abcdefg-"}, {"hijklmnop"}},
       10},
      {"30 bytes after 60 are a big word",
       60,
       letters30,
       {{"abcdefghijklmnopqrs-"}, {"tuvwxyz0123"}},
       12},
      {"200 bytes at the start are cut",
       0,
       std::string(200, 'x'),
       {{std::string(80, 'x')}, {std::string(80, 'x')}, {std::string(40, 'x')}},
       41},
      {"one byte of room leaves a lone hyphen", 79, letters30, {{"-"}, {letters30}}, 31},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    WordWrapState state;
    state.CurrentLineCount = c.current;
    std::vector<Line> want = c.want_after_filler;
    if (c.current > 0) {
      const std::string filler(c.current - 1, 'f');
      state.Lines = {{filler}};
      want.front().insert(want.front().begin(), filler);
    }
    FormatWord(c.word, &state, kDescriptionWrapOptions);
    EXPECT_EQ(want, state.Lines);
    EXPECT_EQ(c.want_current, state.CurrentLineCount);
  }
}

// When the split would fall before the word's start (the line is full, or
// holds no room for a hyphen) the word or its cut starts on the next line.
TEST(BreakWordOverLines, FullLinesNeverGrowPastTheLimit) {
  constexpr WordWrapOpts kSmall{4, 2, 6, 10, false};
  struct Case {
    const char* name;
    std::string input;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"big word after a full line", "aaaaaaaaaa bcdefghi", "aaaaaaaaaa\nbcdefghi\n"},
      {"big word with no room for the hyphen", "aaaaaaaaa bcdefghi", "aaaaaaaaa\nbcdefghi\n"},
      {"identifier after a full line", "aaaaaaaaaa bcdefghijklm", "aaaaaaaaaa\nbcdefghijk\nlm\n"},
      {"identifier with no room left", "aaaaaaaaa bcdefghijklm", "aaaaaaaaa \nbcdefghijk\nlm\n"},
      {"URL after a full line", "aaaaaaaaaa http://a.b", "aaaaaaaaaa\nhttp://a.b\n"},
      {"open style closed on a full line", "\x1b[1maaaaaaaaaa bcd",
       "\x1b[1maaaaaaaaaa\x1b[0m\n\x1b[1mbcd\n"},
      {"open style closed with no room left", "\x1b[1maaaaaaaaa bcdefghi",
       "\x1b[1maaaaaaaaa \x1b[0m\n\x1b[1mbcdefghi\n"},
      {"styled identifier after a full styled line", "\x1b[1maaaaaaaaaa \x1b[3mbcdefghijklm",
       "\x1b[1maaaaaaaaaa\x1b[0m\n\x1b[3mbcdefghijk\x1b[0m\n\x1b[3mlm\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WordWrapResult got = WordWrap(c.input, kSmall);
    EXPECT_EQ(c.want, got.Text);
    for (const Line& line : got.Lines) {
      const std::string joined = fmt::format("{}", fmt::join(line, " "));
      EXPECT_LE(VisibleLength(joined), 10u) << joined;
    }
  }
}

}  // namespace
}  // namespace vintu::libs::pgcliww
