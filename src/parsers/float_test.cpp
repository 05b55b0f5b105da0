/*
 * Table tests of ParseFloat: accepted texts with their exact double, and rejected texts with their
 * full error message.
 */
#include "parsers/float.h"

#include <gtest/gtest.h>

namespace vintu::parsers {
namespace {

// "1e-400" underflows to 0 rather than failing. The largest double parses exactly. "-0" compares
// equal to 0 because -0.0 == 0.0.
TEST(ParseFloat, AcceptsDecimalNumbers) {
  struct Case {
    const char* text;
    double want;
  } cases[] = {
      {"3", 3},      {"2.5", 2.5},
      {"1e1", 10},   {"-.5", -0.5},
      {"+7", 7},     {"1.", 1},
      {"1E+2", 100}, {"-0", 0},
      {"1e-400", 0}, {"1.7976931348623157e308", 1.7976931348623157e308},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = ParseFloat(c.text);
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(c.want, *got);
  }
}

// Only magnitudes past the largest double, of either sign, give "value out of range". Every other
// rejection is a syntax error.
TEST(ParseFloat, RejectsOtherTextAndOverflow) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"abc", "parsing \"abc\": invalid syntax"},
      {"", "parsing \"\": invalid syntax"},
      {"1e", "parsing \"1e\": invalid syntax"},
      {".", "parsing \".\": invalid syntax"},
      {" 1", "parsing \" 1\": invalid syntax"},
      {"1 ", "parsing \"1 \": invalid syntax"},
      {"nan", "parsing \"nan\": invalid syntax"},
      {"inf", "parsing \"inf\": invalid syntax"},
      {"-Infinity", "parsing \"-Infinity\": invalid syntax"},
      {"0x10", "parsing \"0x10\": invalid syntax"},
      {"+-1", "parsing \"+-1\": invalid syntax"},
      {"1e309", "parsing \"1e309\": value out of range"},
      {"-1e309", "parsing \"-1e309\": value out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = ParseFloat(c.text);
    ASSERT_FALSE(got);
    EXPECT_EQ(c.error, got.error().text);
  }
}

}  // namespace
}  // namespace vintu::parsers
