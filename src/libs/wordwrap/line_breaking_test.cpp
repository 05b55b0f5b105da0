#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <re2/re2.h>
#include <utf8proc.h>

#include "libs/wordwrap/wordwrap.h"
#include "libs/wordwrap/wordwrap_internal.h"

namespace vintu::libs::wordwrap {
namespace {

// The bytes a terminal shows for `line`: the recognised codes take none.
size_t VisibleLength(std::string line) {
  RE2::GlobalReplace(&line, "\x1b\\[[0134]m", "");
  return line.size();
}

bool ValidUtf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  for (size_t i = 0; i < text.size();) {
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t n =
        utf8proc_iterate(bytes + i, static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
    if (n <= 0) return false;
    i += static_cast<size_t>(n);
  }
  return true;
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

TEST(CharBoundaryAtOrBefore, StepsBackOutOfACharacter) {
  struct Case {
    std::string text;
    size_t pos;
    size_t want;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"abc", 2, 2},
           {"a\u00e9b", 2, 1},       // inside the accented letter
           {"a\u00e9b", 3, 3},       // just after it
           {"\u65e5\u672c", 5, 3},   // inside the second CJK character
           {"\U0001F600", 3, 0},     // inside the first emoji
           {"ab", 7, 2},             // past the end
           {"\xa9\xa9\xc3z", 2, 2},  // stray bytes are characters of their own
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.want, CharBoundaryAtOrBefore(c.text, c.pos));
  }
}

// Words of multi-byte characters are cut and hyphenated only between
// characters, so valid UTF-8 stays valid, and lines stay within the limit.
TEST(BreakWordOverLines, CutsBetweenCharacters) {
  constexpr WordWrapOpts kSmall{4, 2, 6, 10, false};
  struct Case {
    const char* name;
    WordWrapOpts opts;
    std::string input;
    std::string want;
  };
  const std::string e = "\u00e9";          // 2 bytes
  const std::string emoji = "\U0001F600";  // 4 bytes
  std::string letters13;
  for (int i = 0; i < 13; ++i) letters13 += e;
  const std::vector<Case> cases = {
      {"accented identifier cut before a letter", kSmall, "a" + e + e + e + e + e + e + e + e,
       "a" + e + e + e + e + "\n" + e + e + e + e + "\n"},
      {"CJK identifier cut into whole characters", kSmall,
       "\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8\u3067\u3059",
       "\u65e5\u672c\u8a9e\n\u306e\u30c6\u30ad\n\u30b9\u30c8\u3067\n\u3059\n"},
      {"hyphen after the last whole letter", kSmall, "aaa " + e + e + e + e + e,
       "aaa " + e + e + "-\n" + e + e + e + "\n"},
      {"styled hyphenation between letters", kSmall, "aaa \x1b[1m" + e + e + e + e + e + "\x1b[0m",
       "aaa \x1b[1m" + e + e + "\x1b[0m-\n\x1b[1m" + e + e + e + "\x1b[0m\n"},
      {"no room for the first emoji beside the hyphen moves the word", kSmall,
       "aaaaaa " + emoji + emoji, "aaaaaa\n" + emoji + emoji + "\n"},
      {"emoji identifier with a wide first character left over", kSmall,
       "aaaaaaa " + emoji + emoji + emoji, "aaaaaaa \n" + emoji + emoji + "\n" + emoji + "\n"},
      {"big accented word at the description width", kDescriptionWrapOptions,
       std::string(76, 'x') + " " + e + letters13,
       std::string(76, 'x') + " " + e + "-\n" + letters13 + "\n"},
      {"no room for the first letter beside the hyphen moves the word", kDescriptionWrapOptions,
       std::string(77, 'x') + " " + e + letters13,
       std::string(77, 'x') + "\n" + e + letters13 + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WordWrapResult got = WordWrap(c.input, c.opts);
    EXPECT_EQ(c.want, got.Text);
    EXPECT_TRUE(ValidUtf8(got.Text));
    for (const Line& line : got.Lines) {
      const std::string joined = fmt::format("{}", fmt::join(line, " "));
      EXPECT_LE(VisibleLength(joined), static_cast<size_t>(c.opts.MaxLineLength)) << joined;
    }
  }
}

// A character longer than the whole line is the one thing cut inside: the
// line length holds and the wrap ends.
TEST(BreakWordOverLines, CharacterLongerThanTheLineIsCutInside) {
  constexpr WordWrapOpts kTwo{4, 2, 6, 2, false};
  EXPECT_EQ("\xf0\x9f\n\x98\x80\n", WordWrap("\U0001F600", kTwo).Text);
}

}  // namespace
}  // namespace vintu::libs::wordwrap
