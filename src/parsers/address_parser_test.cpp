#include "parsers/address_parser.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vintu::parsers {
namespace {

StringOrInt S(std::string text) { return StringOrInt{std::move(text), std::nullopt}; }
StringOrInt I(int32_t number) { return StringOrInt{std::nullopt, number}; }

// "abs[you,1,]" style text of `address`, so that a failure shows both sides.
// A step with both or neither of S and I shows as "?".
std::string Describe(const Address& address) {
  std::string out = address.IsAbsolute ? "abs[" : "rel[";
  for (const StringOrInt& step : address.Clauses) {
    if (step.S.has_value() == step.I.has_value()) {
      out += "?";
    } else {
      out += step.I ? std::to_string(*step.I) : "'" + *step.S + "'";
    }
    out += ",";
  }
  return out + "]";
}

TEST(ParseAddress, SplitsPathsIntoStepsAndPrefixes) {
  struct Case {
    const char* input;
    Address want;
  } cases[] = {
      {"1/project/item", {false, {I(1), S("project"), S("item")}}},
      {"vintu://you/1/project/item", {true, {S("you"), I(1), S("project"), S("item")}}},
      {"//you/1", {true, {S("you"), I(1)}}},
      {".", {false, {S(".")}}},
      {"../2", {false, {S(".."), I(2)}}},
      // Leading text that cannot start the path is skipped.
      {"a//b", {true, {S("b")}}},
      {"///b", {true, {S("b")}}},
      {"you//1", {true, {I(1)}}},
      // A text ending in a single slash, or empty, is one empty relative step.
      {"", {false, {S("")}}},
      {"you/", {false, {S("")}}},
      {"vintu://you/", {false, {S("")}}},
      // Two trailing slashes are the prefix itself followed by an empty path.
      {"//", {true, {S("")}}},
      {"vintu://", {true, {S("")}}},
      // The scheme word without both slashes is part of a step.
      {"vintu:you", {false, {S("vintu:you")}}},
      {"vintu:/you", {false, {S("vintu:"), S("you")}}},
      // Multi-line: a line end ends the first match.
      {"b\n//c", {false, {S("b")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    auto got = ParseAddress(c.input);
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(Describe(c.want), Describe(*got));
  }
}

TEST(ParseAddress, NumbersAreSigned32BitDecimalsOnly) {
  struct Case {
    const char* step;
    StringOrInt want;
  } cases[] = {
      {"0", I(0)},
      {"007", I(7)},
      {"-5", I(-5)},
      {"+7", I(7)},
      {"2147483647", I(2147483647)},
      {"-2147483648", I(-2147483647 - 1)},
      {"2147483648", S("2147483648")},
      {"-2147483649", S("-2147483649")},
      {"99999999999999999999", S("99999999999999999999")},
      {"-", S("-")},
      {"+", S("+")},
      {"+-5", S("+-5")},
      {"--5", S("--5")},
      {"1a", S("1a")},
      {"0x1", S("0x1")},
      {" 1", S(" 1")},
      {"1_000", S("1_000")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    auto got = ParseAddress(c.step);
    ASSERT_TRUE(got) << got.error().text;
    ASSERT_EQ(1u, got->Clauses.size());
    EXPECT_EQ(Describe(Address{false, {c.want}}), Describe(*got));
  }
}

}  // namespace
}  // namespace vintu::parsers
