/*
 * A table test of ReplaceControlCharacters covering kept characters (accented letters, symbols,
 * emoji, no-break space), each kind of control character, invalid bytes and empty input.
 */
#include "display/safe_text.h"

#include <gtest/gtest.h>

namespace vintu::display {
namespace {

TEST(ReplaceControlCharacters, ReplacesEveryControlCharacterAndInvalidByte) {
  struct Case {
    std::string text;
    std::string want;
  };
  // The explicit length 5 keeps the NUL byte, where the literal alone would end.
  const Case cases[] = {
      {"plain Café ☕ 🎉", "plain Café ☕ 🎉"},
      {std::string("nul\0!", 5), "nul\uFFFD!"},
      {"\x1b[31mred\x1b[0m", "\uFFFD[31mred\uFFFD[0m"},
      {"tab\tlf\ncr\r", "tab\uFFFDlf\uFFFDcr\uFFFD"},
      {"del\x7f c1 \xc2\x80\xc2\x9b\xc2\x9f", "del\uFFFD c1 \uFFFD\uFFFD\uFFFD"},
      {"nbsp\xc2\xa0", "nbsp\xc2\xa0"},
      {"bad \xff\xc3 \xe2\x82", "bad \uFFFD\uFFFD \uFFFD\uFFFD"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.want, ReplaceControlCharacters(c.text));
  }
}

}  // namespace
}  // namespace vintu::display
