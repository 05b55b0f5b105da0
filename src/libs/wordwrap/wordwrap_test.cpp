/*
 * Checks WordWrap through its output: each case wraps a string under options for a short line and
 * compares the whole Text. One test also reads the Diagnostics and Lines that TestsEnabled fills.
 * The cases pin down paragraphs and spaces, byte counting that skips the four style codes, where
 * lines break, styles reopened across breaks, and links cut without hyphens.
 */
#include "libs/wordwrap/wordwrap.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vintu::libs::wordwrap {
namespace {

// The two sets differ only in the fourth value; the outputs show it is the line length, so under
// kTen a line holds at most 10 bytes of text.
constexpr WordWrapOpts kTen{4, 2, 25, 10, false};
constexpr WordWrapOpts kTwenty{4, 2, 25, 20, false};

struct WrapCase {
  const char* name;
  std::string input;
  std::string want;
};

void ExpectWraps(const WordWrapOpts& opts, const std::vector<WrapCase>& cases) {
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.want, WordWrap(c.input, opts).Text);
  }
}

TEST(WordWrap, KeepsParagraphsAndSpaces) {
  // Every output line ends in "\n", so the empty input gives one empty line and a trailing newline
  // gives an extra one.
  ExpectWraps(kTen, {
                        {"empty input", "", "\n"},
                        {"trailing newline", "a\n", "a\n\n"},
                        {"empty line between paragraphs", "one\n\ntwo", "one\n\ntwo\n"},
                        {"double space", "a  b", "a  b\n"},
                        {"paragraph of spaces", "   ", "   \n"},
                        {"words fill lines", "aaaa bbbb cccc", "aaaa bbbb\ncccc\n"},
                        {"style ends with its paragraph", "\x1b[1mbold\nplain bbbbb",
                         "\x1b[1mbold\nplain\nbbbbb\n"},
                    });
}

// "\x1b[31m" is none of the recognised codes, so "\x1b[31mab cde" is 7 + 1 + 3 = 11 bytes and
// "cde" moves down; "ééééé" is 10 bytes, a full line.
TEST(WordWrap, CountsBytesOfTextOnly) {
  ExpectWraps(
      kTen,
      {
          {"codes take no room", "\x1b[1maaaa\x1b[0m bbbbb", "\x1b[1maaaa\x1b[0m bbbbb\n"},
          {"a colour code is five bytes of text and is not carried", "\x1b[31mab cde",
           "\x1b[31mab\ncde\n"},
          {"a lone reset word is four bytes of text", "aaaaa \x1b[0m x", "aaaaa \x1b[0m\nx\n"},
          {"multi-byte letters count per byte", "ééééé é", "ééééé\né\n"},
      });
}

TEST(WordWrap, ExactLineLengthFitsOneMoreByteIsCut) {
  // A line of kDescriptionWrapOptions holds 80 bytes: the 81st starts a new line on its own, with
  // no hyphen.
  const std::string line(80, 'a');
  EXPECT_EQ(line + "\n", WordWrap(line, kDescriptionWrapOptions).Text);
  EXPECT_EQ(line + "\nb\n", WordWrap(line + "b", kDescriptionWrapOptions).Text);
}

// Each line a styled run spans opens with its code and ends with a reset, so each line renders
// alone; 25 bold bytes split 10, 10, 5.
TEST(WordWrap, CarriesStylesAcrossBreaks) {
  ExpectWraps(
      kTen,
      {
          {"bold run open when a word is moved", "\x1b[1maaaa bbbb cccc\x1b[0m",
           "\x1b[1maaaa bbbb \x1b[0m\n\x1b[1mcccc\x1b[0m\n"},
          {"long bold word cut into pieces", "\x1b[1m" + std::string(25, 'a') + "\x1b[0m",
           "\x1b[1maaaaaaaaaa\x1b[0m\n\x1b[1maaaaaaaaaa\x1b[0m\n"
           "\x1b[1maaaaa\x1b[0m\n"},
          {"URL keeps its last three bytes after the reset", "\x1b[4mhttp://ab.cd/efgh\x1b[0mijk",
           "\x1b[4mhttp://ab.\x1b[0m\n\x1b[4mcd/efgh\x1b[0mijk\n"},
      });
  // "aaaaaaaaaa " takes 11 bytes and leaves 9, so 8 letters plus the hyphen fill the line to 20
  // and the other 8 letters go below.
  ExpectWraps(kTwenty, {
                           {"bold word hyphenated near its middle",
                            "aaaaaaaaaa \x1b[1mbcdefghijklmnopq\x1b[0m",
                            "aaaaaaaaaa \x1b[1mbcdefghi\x1b[0m-\n\x1b[1mjklmnopq\x1b[0m\n"},
                       });
}

TEST(WordWrap, CutsRenderedLinksWithoutHyphens) {
  // A link as the description renderer writes it: the underlined URL, then
  // its reference mark.
  ExpectWraps(kTwenty, {
                           {"link near the middle", "aaaaaaaaaa \x1b[4mhttp://ab.cd/ef\x1b[0m[0]",
                            "aaaaaaaaaa \x1b[4mhttp://ab\x1b[0m\n\x1b[4m.cd/ef\x1b[0m[0]\n"},
                           {"mark of two digits", "aaaaaaaaaa \x1b[4mhttp://ab.cd/e\x1b[0m[12]",
                            "aaaaaaaaaa \x1b[4mhttp://ab\x1b[0m\n\x1b[4m.cd/e\x1b[0m[12]\n"},
                           {"plain word of the same shape is hyphenated",
                            "aaaaaaaaaa abcdefghijklmno[0]", "aaaaaaaaaa abcdefgh-\nijklmno[0]\n"},
                       });
}

TEST(WordWrap, TestsEnabledGivesOneDiagnosticLinePerOutputLine) {
  WordWrapOpts opts = kTen;
  opts.TestsEnabled = true;
  WordWrapResult got = WordWrap("\x1b[1maaaa bbbbb\x1b[0m cc", opts);
  // Only one "Line N:" entry per output line is pinned; Lines[0] shows each code staying attached
  // to its word.
  EXPECT_EQ("Line 0: true 17\nLine 1: false 2\n", got.Diagnostics);
  ASSERT_EQ(2u, got.Lines.size());
  EXPECT_EQ((Line{"\x1b[1maaaa", "bbbbb\x1b[0m"}), got.Lines[0]);
}

}  // namespace
}  // namespace vintu::libs::wordwrap
