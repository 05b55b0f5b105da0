#include "localdb/localdb.h"

#include <gtest/gtest.h>

#include "dbutils/dbutils.h"
#include "localdb/localdb_internal.h"

namespace vintu::localdb {
namespace {

// "name type" of every column of `table`, in order, joined with ", ".
std::string Columns(const std::string& table) {
  auto stmt = dbutils::Statement::Prepare("SELECT name, type FROM pragma_table_info($1)");
  if (!stmt) return stmt.error().text;
  stmt->BindText(1, table);
  std::string out;
  for (;;) {
    auto row = stmt->Step();
    // Stops on a step error as well as at the last row, so a failed step shows up as a shorter
    // column list in the comparison.
    if (!row || !*row) break;
    if (!out.empty()) out += ", ";
    out += dbutils::GetString(*stmt, 0) + " " + dbutils::GetString(*stmt, 1);
  }
  return out;
}

TEST(Schema, SixTablesWithTheirColumnsInOrder) {
  ASSERT_TRUE(OpenInMemoryForTesting());
  ASSERT_TRUE(createDBTables());
  ASSERT_TRUE(createDBTables());  // idempotent
  EXPECT_EQ(
      "id TEXT, parent_id TEXT, numeric_id INTEGER, alias TEXT, title TEXT, desc TEXT, "
      "status TEXT, logged INTEGER, prio INTEGER, difficulty INTEGER, estimate INTEGER, "
      "category TEXT, tag TEXT, message TEXT, flags INTEGER, time_opened INTEGER, "
      "time_closed INTEGER, created_at INTEGER, updated_at INTEGER",
      Columns("tree"));
  EXPECT_EQ("num INTEGER, body TEXT, created_at INTEGER, updated_at INTEGER", Columns("refs"));
  EXPECT_EQ(
      "id TEXT, parent_id TEXT, tln_id TEXT, numeric_id INTEGER, object_type TEXT, "
      "object_id TEXT, alias TEXT, special INTEGER, created_at INTEGER, updated_at INTEGER",
      Columns("address_space"));
  EXPECT_EQ("model_type TEXT, param_1 REAL, param_2 REAL, param_3 REAL, created_at INTEGER",
            Columns("estimators"));
  EXPECT_EQ("id TEXT, opening_interval INTEGER, closing_interval INTEGER", Columns("intervals"));
  EXPECT_EQ("type TEXT, cursor TEXT", Columns("cursors"));
}

}  // namespace
}  // namespace vintu::localdb
