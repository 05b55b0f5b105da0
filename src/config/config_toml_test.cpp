/*
 * Tests for the check DecodeConfig runs before parsing. The first test puts one character from the
 * ranges breaksWhitespaceTest covers where the scan follows the text: in a key, in a bare value,
 * after a backslash or in trimmed whitespace in a multi-line string. It expects the error naming
 * that character's line and code point. The second test puts the same characters inside strings
 * and comments, where the scan skips them, and expects a normal parse.
 */
#include "config/config_toml.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vintu::config {
namespace {

// "¡" (U+00A1), "⻿" (U+2EFF), "、" (U+3001) and "﹏" (U+FE4F) are in the
// ranges where the TOML parser's whitespace test is undefined.
TEST(DecodeConfig, RejectsCharactersTheParserCannotTestForWhitespace) {
  // Each case is the whole config text and the exact error text DecodeConfig must return for it.
  struct Case {
    std::string text;
    std::string error;
  };
  for (const Case& c : std::vector<Case>{
           {"\u00a1", "toml: line 1: unexpected character U+00A1"},
           {"editor = 'vi'\nlog_level = 1 \u00a1", "toml: line 2: unexpected character U+00A1"},
           {"day_end = [1, \ufe4f]", "toml: line 1: unexpected character U+FE4F"},
           {"editor = \"\"\"vi\\\u00a1\"\"\"", "toml: line 1: unexpected character U+00A1"},
           {"editor = \"\"\"vi\\\n\n  \u00a1\"\"\"", "toml: line 3: unexpected character U+00A1"},
           {"editor = 'x' # ok\n\u00a1 = 1", "toml: line 2: unexpected character U+00A1"},
           // A quote inside a bare value opens no string.
           {"day_end = 0;x\"\u00fd\"", "toml: line 1: unexpected character U+00FD"},
           {"i=0X7i='i0X\u032f'", "toml: line 1: unexpected character U+032F"},
           {"z\u2eff ", "toml: line 1: unexpected character U+2EFF"},
           {"day_end = 5\u3001", "toml: line 1: unexpected character U+3001"},
           // Whitespace trimmed after a line-ending backslash includes U+FEFF and U+00A0.
           {"editor = \"\"\"vi\\\n\ufeff\n\u00a0\ufefe\"\"\"",
            "toml: line 3: unexpected character U+FEFE"},
       }) {
    // Names the failing input in the output, since every case runs in this one test.
    SCOPED_TRACE(c.text);
    auto got = DecodeConfig(c.text);
    ASSERT_FALSE(got);
    EXPECT_EQ(c.error, got.error().text);
  }
}

// Passes only if the scan skips strings and comments exactly as the parser does.
TEST(DecodeConfig, ReadsTheSameCharactersInStringsAndComments) {
  const std::string text =
      "# \u00a1 comment\n"
      "database = '\u00a1.db'\n"
      "editor = \"vi \u00a1 \\\"\u00a1\\\"\"\n"
      "default_tree_order = '''\u00a1'''\n"
      "[Security]\n"
      "email = \"\"\"a\u00a1\"\"\"\"\"  # \ufe4f\n";
  auto got = DecodeConfig(text);
  ASSERT_TRUE(got) << got.error().text;
  EXPECT_EQ("\u00a1.db", got->DBFilePath);
  EXPECT_EQ("vi \u00a1 \"\u00a1\"", got->Editor);
  EXPECT_EQ("\u00a1", got->DefaultTreeOrdering);
  // The basic string ends with five quotes: three close it and the two before them belong to the
  // value, so the value is a¡ followed by "".
  EXPECT_EQ("a\u00a1\"\"", got->Security.Email);
  // Editor holds quotes, so Quote writes it as a basic string with escapes. Reading that output
  // back must give an equal record.
  auto again = DecodeConfig(EncodeConfig(*got));
  ASSERT_TRUE(again) << again.error().text;
  EXPECT_EQ(*got, *again);

  // Strings in arrays and inline tables, and keys that are strings.
  const std::string nested =
      "list = [ \"\u00a1\", '\u00a1', { k = \"\u00a1\" }, \"\"\"\u00a1\"\"\"\n ] # \u00a1\n"
      "table = { a = \"\u00a1\", \"\u00a1\" = [1, '\u00a1'] }\n"
      "\"\u00a1\".'\u00a1' = \"\u00a1\"\n"
      "editor='\u00a1'\n";
  // list and table are not record keys and are ignored. The scan must still track the array that
  // closes on the next line and the inline tables, or the later editor line would be scanned as a
  // value.
  auto read = DecodeConfig(nested);
  ASSERT_TRUE(read) << read.error().text;
  EXPECT_EQ("\u00a1", read->Editor);
}

}  // namespace
}  // namespace vintu::config
