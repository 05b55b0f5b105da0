/*
 * Runs both validators over the same table of accepted and rejected strings and checks their exact
 * error texts, then checks that an unset flag is accepted whatever it holds.
 */
#include "libs/validators/flags.h"

#include <gtest/gtest.h>

namespace vintu::libs::validators {
namespace {

struct Case {
  const char* text;
  bool valid;
};

// "-0" passes because its value is 0, and "007" because leading zeros are digits;
// 9223372036854775807 is the int64_t maximum and one more overflows, while the int64_t minimum
// parses but is negative.
constexpr Case kCases[] = {
    {"0", true},
    {"7", true},
    {"+7", true},
    {"-0", true},
    {"007", true},
    {"9223372036854775807", true},
    {"-1", false},
    {"-9223372036854775808", false},
    {"9223372036854775808", false},
    {"", false},
    {"+", false},
    {"-", false},
    {"+-1", false},
    {"++1", false},
    {"1.5", false},
    {"1e3", false},
    {"0x10", false},
    {" 1", false},
    {"1 ", false},
    {"1_000", false},
    {"abc", false},
};

TEST(ValidateFlags, ValidatePrioAndDifficulty) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    auto prio = ValidatePrio(true, c.text);
    auto diff = ValidateDifficulty(true, c.text);
    EXPECT_EQ(c.valid, prio.has_value());
    EXPECT_EQ(c.valid, diff.has_value());
    if (!c.valid) {
      ASSERT_FALSE(prio);
      ASSERT_FALSE(diff);
      EXPECT_EQ("invalid priority: value must be a positive integer", prio.error().text);
      EXPECT_EQ("invalid difficulty: value must be a positive integer", diff.error().text);
    }
  }
}

TEST(ValidateFlags, UnsetFlagIsNotChecked) {
  for (const char* text : {"", "-1", "abc"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(ValidatePrio(false, text));
    EXPECT_TRUE(ValidateDifficulty(false, text));
  }
}

}  // namespace
}  // namespace vintu::libs::validators
