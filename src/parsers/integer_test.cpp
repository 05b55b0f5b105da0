/*
 * Checks ParseInteger on accepted sign-and-digit texts and on rejected texts, including the exact
 * error messages.
 */
#include "parsers/integer.h"

#include <gtest/gtest.h>

namespace vintu::parsers {
namespace {

// Both ends of the 32-bit range are accepted exactly.
TEST(ParseInteger, AcceptsSignAndDigitsWithinRange) {
  EXPECT_EQ(3, ParseInteger("3").value());
  EXPECT_EQ(-1, ParseInteger("-1").value());
  EXPECT_EQ(7, ParseInteger("+7").value());
  EXPECT_EQ(2147483647, ParseInteger("2147483647", 32).value());
  EXPECT_EQ(-2147483648LL, ParseInteger("-2147483648", 32).value());
}

// "2147483648" is one past the 32-bit maximum. Twenty nines overflow int64 inside from_chars
// itself.
TEST(ParseInteger, RejectsEverythingElseWithTheParsersMessage) {
  struct Case {
    const char* text;
    int bits;
    const char* error;
  };
  const Case cases[] = {
      {"", 64, "parsing \"\": invalid syntax"},
      {"abc", 64, "parsing \"abc\": invalid syntax"},
      {"1.5", 64, "parsing \"1.5\": invalid syntax"},
      {" 1", 64, "parsing \" 1\": invalid syntax"},
      {"-", 64, "parsing \"-\": invalid syntax"},
      {"2147483648", 32, "parsing \"2147483648\": value out of range"},
      {"99999999999999999999", 64, "parsing \"99999999999999999999\": value out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = ParseInteger(c.text, c.bits);
    ASSERT_FALSE(got);
    EXPECT_EQ(c.error, got.error().text);
  }
}

}  // namespace
}  // namespace vintu::parsers
