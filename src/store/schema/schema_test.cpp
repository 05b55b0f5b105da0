#include "store/schema/schema.h"

#include <gtest/gtest.h>

#include "dbutils/dbutils.h"
#include "localdb/localdb_internal.h"

namespace vintu::store::schema {
namespace {

// "name type" of every column of `table`, in order, joined with ", ".
std::string Columns(const std::string& table) {
  auto stmt = dbutils::Statement::Prepare("SELECT name, type FROM pragma_table_info($1)");
  if (!stmt) return stmt.error().text;
  stmt->BindText(1, table);
  std::string out;
  for (;;) {
    auto row = stmt->Step();
    if (!row || !*row) break;
    if (!out.empty()) out += ", ";
    out += dbutils::GetString(*stmt, 0) + " " + dbutils::GetString(*stmt, 1);
  }
  return out;
}

TEST(Schema, SevenTablesWithTheirColumnsInOrder) {
  ASSERT_TRUE(localdb::OpenInMemoryForTesting());
  EXPECT_EQ(0, Version().value());
  EXPECT_TRUE(ExistingTables().value().empty());
  ASSERT_TRUE(Create());
  ASSERT_TRUE(Create());  // idempotent
  EXPECT_EQ(kCurrentVersion, Version().value());
  EXPECT_EQ(TableNames(), ExistingTables().value());
  EXPECT_EQ(
      "id TEXT, parent_id TEXT, numeric_id INTEGER, alias TEXT, title TEXT, "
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
  EXPECT_EQ("id TEXT, desc TEXT", Columns("descs"));
}

// Runs `sql` on the open database; fails the test when it fails.
void RunSql(const std::string& sql) {
  auto stmt = dbutils::Statement::Prepare(sql);
  ASSERT_TRUE(stmt) << stmt.error().text;
  ASSERT_TRUE(stmt->Exec()) << sql;
}

TEST(Schema, VersionOneUpgradesToTwoByMovingTheDescriptions) {
  ASSERT_TRUE(localdb::OpenInMemoryForTesting());
  // The item table of version 1, with two items and one id stored twice.
  RunSql("CREATE TABLE tree (id TEXT, parent_id TEXT, numeric_id INTEGER, alias TEXT, title TEXT,"
      " desc TEXT, status TEXT, logged INTEGER, prio INTEGER, difficulty INTEGER,"
      " estimate INTEGER, category TEXT, tag TEXT, message TEXT, flags INTEGER,"
      " time_opened INTEGER, time_closed INTEGER, created_at INTEGER, updated_at INTEGER)");
  RunSql("INSERT INTO tree (id, title, desc) VALUES ('a', 'A', 'text of a'), ('b', 'B', ''),"
      " ('c', 'C', NULL), ('d', 'old D', 'old'), ('d', 'D', 'newer')");
  RunSql("PRAGMA user_version = 1");

  ASSERT_TRUE(UpgradeStep(1));
  EXPECT_EQ(2, Version().value());
  EXPECT_EQ("id TEXT, parent_id TEXT, numeric_id INTEGER, alias TEXT, title TEXT, status TEXT,"
            " logged INTEGER, prio INTEGER, difficulty INTEGER, estimate INTEGER, category TEXT,"
            " tag TEXT, message TEXT, flags INTEGER, time_opened INTEGER, time_closed INTEGER,"
            " created_at INTEGER, updated_at INTEGER",
            Columns("tree"));
  auto descs = dbutils::Statement::Prepare(
      "SELECT group_concat(id || '=' || desc, ';') FROM (SELECT id, desc FROM descs ORDER BY id)");
  ASSERT_TRUE(descs && descs->Step().value());
  EXPECT_EQ("a=text of a;d=newer", dbutils::GetString(*descs, 0));

  // A description goes with the last item row of its id.
  RunSql("DELETE FROM tree WHERE title = 'old D'");
  RunSql("DELETE FROM tree WHERE id = 'a'");
  auto left = dbutils::Statement::Prepare("SELECT group_concat(id, ';') FROM descs");
  ASSERT_TRUE(left && left->Step().value());
  EXPECT_EQ("d", dbutils::GetString(*left, 0));
}

TEST(Schema, VersionZeroUpgradesToOneByAddingTheIndexes) {
  ASSERT_TRUE(localdb::OpenInMemoryForTesting());
  ASSERT_TRUE(Create());
  auto drop = dbutils::Statement::Prepare("DROP INDEX address_space_parent_id");
  ASSERT_TRUE(drop && drop->Exec());
  auto zero = dbutils::Statement::Prepare("PRAGMA user_version = 0");
  ASSERT_TRUE(zero && zero->Exec());

  ASSERT_TRUE(UpgradeStep(0));
  EXPECT_EQ(1, Version().value());
  auto index = dbutils::Statement::Prepare(
      "SELECT count(*) FROM sqlite_schema WHERE name = 'address_space_parent_id'");
  ASSERT_TRUE(index && index->Step().value());
  EXPECT_EQ(1, dbutils::GetInt(*index, 0));

  auto unknown = UpgradeStep(kCurrentVersion);
  ASSERT_FALSE(unknown);
  EXPECT_EQ("no upgrade from schema version 2", unknown.error().text);
}

}  // namespace
}  // namespace vintu::store::schema
