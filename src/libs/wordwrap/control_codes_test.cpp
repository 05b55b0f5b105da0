/*
 * Tests that FindControlCodes takes only the bold, italic, underline and reset codes out of a word
 * and records each code's byte position in the full word, and that RestoreWord puts them back byte
 * for byte. A second test checks that SetControlStates records a word's last code. It also checks
 * that SetControlStatesExcludingReset keeps the last opening code and returns false, changing
 * nothing, when the word holds only a reset.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libs/wordwrap/wordwrap.h"
#include "libs/wordwrap/wordwrap_internal.h"

namespace vintu::libs::wordwrap {
namespace {

TEST(FindControlCodes, FindsTheFourCodesAndRestoresTheWord) {
  struct Case {
    const char* name;
    std::string word;
    std::string want_text;
    std::vector<CCLoc> want_codes;
  };
  // A lone reset is four bytes, under the five a word needs before codes are looked for, so it
  // stays text. In the broken case the code found starts at byte 3, after "a" and the unfinished
  // ESC "[".
  const std::vector<Case> cases = {
      {"bold run", "\x1b[1mbold\x1b[0m", "bold", {{0, "\x1b[1m", true}, {8, "\x1b[0m", false}}},
      {"codes inside and adjacent",
       "ab\x1b[3m\x1b[4mc",
       "abc",
       {{2, "\x1b[3m", true}, {6, "\x1b[4m", true}}},
      {"codes only", "\x1b[4m\x1b[0m", "", {{0, "\x1b[4m", true}, {4, "\x1b[0m", false}}},
      {"lone reset is text", "\x1b[0m", "\x1b[0m", {}},
      {"colour code is text", "\x1b[31mred", "\x1b[31mred", {}},
      {"other style is text", "\x1b[2mdim", "\x1b[2mdim", {}},
      {"broken code around a code", "a\x1b[\x1b[1m1m", "a\x1b[1m", {{3, "\x1b[1m", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StrippedWord got = FindControlCodes(c.word);
    EXPECT_EQ(c.want_text, got.Text);
    EXPECT_EQ(c.want_codes, got.Codes);
    // The round trip holds only because Loc counts bytes of the full word, codes included: the
    // bold run's reset sits at 8, after 4 code bytes and 4 letters.
    EXPECT_EQ(c.word, RestoreWord(got.Text, got.Codes));
  }
}

TEST(SetControlStates, LastCodeWinsAndResetsCanBeSkipped) {
  const std::vector<CCLoc> bold_then_reset = {{0, "\x1b[1m", true}, {8, "\x1b[0m", false}};

  WordWrapState all;
  SetControlStates(bold_then_reset, &all);
  EXPECT_EQ("\x1b[0m", all.ControlCode);
  EXPECT_FALSE(all.ControlCodeOpen);

  WordWrapState opening;
  EXPECT_TRUE(SetControlStatesExcludingReset(bold_then_reset, &opening));
  EXPECT_EQ("\x1b[1m", opening.ControlCode);
  EXPECT_TRUE(opening.ControlCodeOpen);

  // A word holding only a reset sets nothing, so the earlier opening code and open flag survive.
  EXPECT_FALSE(SetControlStatesExcludingReset({{0, "\x1b[0m", false}}, &opening));
  EXPECT_EQ("\x1b[1m", opening.ControlCode);
  EXPECT_TRUE(opening.ControlCodeOpen);
}

}  // namespace
}  // namespace vintu::libs::wordwrap
