/*
 * Checks that ToJsonRows turns rows of text and integer cells into one JSON array of row arrays
 * that SQLite's JSON functions read back unchanged, and that it refuses text that is not valid
 * UTF-8, naming the row and cell.
 */
#include "dbutils/json_array.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbutils/query.h"
#include "localdb/localdb.h"

namespace vintu::dbutils {
namespace {

// What SQLite reads back from the rows is what went in, whatever the text.
TEST(JsonRows, SqliteReadsBackEveryTextAndNumber) {
  // Texts that JSON must escape (quote, backslash, tab, new line, control bytes), characters
  // outside ASCII, and the empty string.
  const std::vector<std::string> texts = {"plain", "quote \" backslash \\ slash /",
                                          "tab\tnew line\ncontrol \x01 del \x7f", "Ünïcode ☕ 𝄞",
                                          ""};
  std::vector<std::vector<JsonCell>> rows;
  for (size_t i = 0; i < texts.size(); ++i) {
    // The second cell is i - 2, so the five rows carry -2 through 2: negative numbers, zero and
    // positive numbers.
    rows.push_back({texts[i], static_cast<int64_t>(i) - 2});
  }
  rows.push_back({std::string_view("x"), INT64_MIN});
  auto list = ToJsonRows(rows);
  ASSERT_TRUE(list) << list.error().text;

  auto db = localdb::Db::OpenInMemoryForTesting();
  ASSERT_TRUE(db);
  auto tx = Tx::BeginRead(*db);
  ASSERT_TRUE(tx);
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(i);
    // json_each gives one row per element of the outer array, with key set to its index, so key i
    // selects the array of row i.
    auto back = QueryOne<std::string, int64_t>(
        *tx, "SELECT value ->> 0, value ->> 1 FROM json_each($1) WHERE key = $2", *list,
        static_cast<int64_t>(i));
    ASSERT_TRUE(back && *back);
    EXPECT_EQ(texts[i], std::get<0>(**back));
    EXPECT_EQ(static_cast<int64_t>(i) - 2, std::get<1>(**back));
  }
  // Row 5 is the one appended with INT64_MIN; '$[5][1]' is its second cell.
  EXPECT_EQ(INT64_MIN, QueryOne<int64_t>(*tx, "SELECT $1 ->> '$[5][1]'", *list).value().value());
  EXPECT_EQ("[]", ToJsonRows({}).value());
}

TEST(JsonRows, TextsThatAreNotUtf8AreRefused) {
  for (const char* bad : {"\xff", "a\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"}) {
    SCOPED_TRACE(bad);
    auto list = ToJsonRows({{std::string_view(bad)}});
    ASSERT_FALSE(list);
    EXPECT_EQ("row 0, cell 0: not valid UTF-8", list.error().text);
  }
}

}  // namespace
}  // namespace vintu::dbutils
