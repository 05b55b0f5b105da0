/*
 * Tests the schema functions on a fresh in-memory database for each test. The Schema fixture keeps
 * one write transaction open for the whole test, and its helpers run SQL and read columns or
 * single values through it. Each upgrade test builds an older version's tables, either by hand or
 * by running Create and then dropping what later versions added and rewinding user_version. It
 * then runs one UpgradeStep and checks the version, the table list and where the data ended up.
 * One test uses two file connections to show that ExistingTables sees the schema as the current
 * transaction does.
 */
#include "store/schema/schema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "dbutils/query.h"
#include "localdb/localdb.h"
#include "testutil/scoped_temp_dir.h"

namespace vintu::store::schema {
namespace {

// An empty in-memory database (no tables, version 0) with a write
// transaction open on it.
class Schema : public ::testing::Test {
 protected:
  // An ASSERT failure here only returns from SetUp, and gtest then skips the test body. db_ must
  // be filled before the transaction begins, because the transaction is opened on *db_.
  void SetUp() override {
    auto db = localdb::Db::OpenInMemoryForTesting();
    ASSERT_TRUE(db);
    db_.emplace(std::move(*db));
    auto tx = dbutils::WriteTx::Begin(*db_);
    ASSERT_TRUE(tx);
    tx_.emplace(std::move(*tx));
  }

  // Valid only after SetUp has succeeded.
  const dbutils::WriteTx& tx() const { return *tx_; }

  // "name type" of every column of `table`, in order, joined with ", ".
  std::string Columns(const std::string& table) {
    auto rows = dbutils::QueryAll<std::string, std::string>(
        tx(), "SELECT name, type FROM pragma_table_info($1)", table);
    if (!rows) return rows.error().text;
    std::string out;
    // Adds the separator only between entries, never before the first one.
    for (const auto& [name, type] : *rows) out += (out.empty() ? "" : ", ") + name + " " + type;
    return out;
  }

  // Runs `sql`; fails the test when it fails.
  void RunSql(const std::string& sql) { ASSERT_TRUE(dbutils::Exec(tx(), sql)) << sql; }

  // The first column of the first row of `sql` as text.
  std::string Text(const std::string& sql) {
    // value() throws if the query fails. value_or("") turns no row, or a NULL such as group_concat
    // over zero rows, into "".
    return dbutils::QueryOne<std::string>(tx(), sql).value().value_or("");
  }

 private:
  // Members are destroyed in reverse order, so tx_ ends before db_ is closed.
  std::optional<localdb::Db> db_;
  std::optional<dbutils::WriteTx> tx_;
};

// A view or an index named like a table is no table; a virtual table is.
TEST_F(Schema, ExistingTablesCountsTablesOnly) {
  // Each of these objects is named like a table of TableNames(), but only the virtual table
  // "search" is a table.
  RunSql("CREATE VIEW tree AS SELECT 1 AS id");
  RunSql("CREATE TABLE other (id TEXT)");
  RunSql("CREATE INDEX refs ON other(id)");
  RunSql("CREATE VIRTUAL TABLE search USING fts5(title)");
  EXPECT_EQ(std::vector<std::string>{"search"}, ExistingTables(tx()).value());
}

// The answer is the file's as the transaction sees it, also when another
// connection changed the schema after this one last read it.
TEST(SchemaFile, ExistingTablesSeesAnotherConnectionsNewTable) {
  testutil::ScopedTempDir dir;
  auto reader = localdb::Db::OpenFileForTesting(dir.File("db"));
  auto writer = localdb::Db::OpenFileForTesting(dir.File("db"));
  ASSERT_TRUE(reader && writer);
  // Each call begins a new read transaction so that it sees the latest committed schema. If begin
  // fails it returns a sentinel list, which makes the comparison fail visibly.
  auto existing = [&] {
    auto tx = dbutils::Tx::BeginRead(*reader);
    return tx ? ExistingTables(*tx).value() : std::vector<std::string>{"no transaction"};
  };
  EXPECT_TRUE(existing().empty());
  {
    auto tx = dbutils::WriteTx::Begin(*writer);
    // The Commit is needed before the reader's next transaction can see the new table.
    ASSERT_TRUE(tx && dbutils::Exec(*tx, "CREATE TABLE cursors (type TEXT)") && tx->Commit());
  }
  EXPECT_EQ(std::vector<std::string>{"cursors"}, existing());
}

TEST_F(Schema, EveryTableWithItsColumnsInOrder) {
  EXPECT_EQ(0, Version(tx()).value());
  EXPECT_TRUE(ExistingTables(tx()).value().empty());
  ASSERT_TRUE(Create(tx()));
  // The second call checks that existing tables are kept and nothing fails on them.
  ASSERT_TRUE(Create(tx()));  // idempotent
  EXPECT_EQ(kCurrentVersion, Version(tx()).value());
  EXPECT_EQ(TableNames(), ExistingTables(tx()).value());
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
  EXPECT_EQ("number INTEGER, time INTEGER, command TEXT, row_count INTEGER",
            Columns("journal_entries"));
  EXPECT_EQ(
      "seq INTEGER, entry INTEGER, table_name TEXT, op TEXT, row_id INTEGER, "
      "moved_to INTEGER, image TEXT",
      Columns("journal_rows"));
  EXPECT_EQ("entry INTEGER, undid INTEGER", Columns("journal_undid"));
}

TEST_F(Schema, VersionThreeUpgradesToFourByAddingAnEmptyJournal) {
  ASSERT_TRUE(Create(tx()));
  // Removing the journal tables and rewinding the recorded version leaves exactly a version-3
  // file.
  for (const char* drop : {"DROP TABLE journal_entries", "DROP TABLE journal_rows",
                           "DROP TABLE journal_undid", "PRAGMA user_version = 3"}) {
    RunSql(drop);
  }
  EXPECT_EQ(TableNames(3), ExistingTables(tx()).value());
  RunSql(
      "INSERT INTO address_space (id, parent_id, alias, object_type) VALUES"
      " ('a', '', 'alpha', 'tree')");
  // Snapshot used after the upgrade to show that step 3 to 4 changes no data; here it is "aalpha".
  const std::string before = Text("SELECT group_concat(id || alias) FROM address_space");

  ASSERT_TRUE(UpgradeStep(tx(), kJournalVersion - 1));
  EXPECT_EQ(kJournalVersion, Version(tx()).value());
  EXPECT_EQ(TableNames(kJournalVersion), ExistingTables(tx()).value());
  // The three counts are summed, so "0" means all three journal tables are empty.
  EXPECT_EQ("0",
            Text("SELECT (SELECT count(*) FROM journal_entries) +"
                 " (SELECT count(*) FROM journal_rows) + (SELECT count(*) FROM journal_undid)"));
  EXPECT_EQ(before, Text("SELECT group_concat(id || alias) FROM address_space"));
}

TEST_F(Schema, VersionOneUpgradesToTwoByMovingTheDescriptions) {
  // The item table of version 1, with two items and one id stored twice.
  RunSql("CREATE TABLE tree (id TEXT, parent_id TEXT, numeric_id INTEGER, alias TEXT, title TEXT,"
      " desc TEXT, status TEXT, logged INTEGER, prio INTEGER, difficulty INTEGER,"
      " estimate INTEGER, category TEXT, tag TEXT, message TEXT, flags INTEGER,"
      " time_opened INTEGER, time_closed INTEGER, created_at INTEGER, updated_at INTEGER)");
  // 'b' has an empty description and 'c' a NULL one, so neither gets a descs row. 'd' is stored
  // twice, and the later row's 'newer' is the description that is kept.
  RunSql("INSERT INTO tree (id, title, desc) VALUES ('a', 'A', 'text of a'), ('b', 'B', ''),"
      " ('c', 'C', NULL), ('d', 'old D', 'old'), ('d', 'D', 'newer')");
  RunSql("PRAGMA user_version = 1");

  ASSERT_TRUE(UpgradeStep(tx(), 1));
  EXPECT_EQ(2, Version(tx()).value());
  EXPECT_EQ("id TEXT, parent_id TEXT, numeric_id INTEGER, alias TEXT, title TEXT, status TEXT,"
            " logged INTEGER, prio INTEGER, difficulty INTEGER, estimate INTEGER, category TEXT,"
            " tag TEXT, message TEXT, flags INTEGER, time_opened INTEGER, time_closed INTEGER,"
            " created_at INTEGER, updated_at INTEGER",
            Columns("tree"));
  EXPECT_EQ("a=text of a;d=newer",
            Text("SELECT group_concat(id || '=' || desc, ';') FROM"
                 " (SELECT id, desc FROM descs ORDER BY id)"));

  // A description goes with the last item row of its id.
  RunSql("DELETE FROM tree WHERE title = 'old D'");
  RunSql("DELETE FROM tree WHERE id = 'a'");
  EXPECT_EQ("d", Text("SELECT group_concat(id, ';') FROM descs"));
}

TEST_F(Schema, VersionTwoUpgradesToThreeByIndexingEveryItem) {
  // Version 2 as Create made it, with two items, one described.
  ASSERT_TRUE(Create(tx()));
  const std::string triggers =
      Text("SELECT group_concat(name, ' ') FROM sqlite_schema WHERE type = 'trigger'"
           " AND name LIKE 'search%'");
  // Splits the space-separated trigger names. find returns npos after the last name, min clamps it
  // to the size, and at = end + 1 then passes the size and ends the loop. With an empty string the
  // loop never runs.
  for (size_t at = 0; at < triggers.size();) {
    size_t end = std::min(triggers.find(' ', at), triggers.size());
    RunSql("DROP TRIGGER " + triggers.substr(at, end - at));
    at = end + 1;
  }
  // search_rows is a view whose name starts with "search", so it must go too for the check on the
  // next lines to hold.
  for (const char* drop :
       {"DROP TABLE search", "DROP VIEW search_rows", "DROP TABLE journal_entries",
        "DROP TABLE journal_rows", "DROP TABLE journal_undid", "PRAGMA user_version = 2"}) {
    RunSql(drop);
  }
  EXPECT_EQ("", Text("SELECT group_concat(name) FROM sqlite_schema WHERE name LIKE 'search%'"));
  EXPECT_EQ(TableNames(2), ExistingTables(tx()).value());
  RunSql("INSERT INTO address_space (id, parent_id, alias, object_type) VALUES"
         " ('a', '', 'alpha', 'tree'), ('b', 'a', '', 'tree')");
  RunSql("INSERT INTO tree (id, parent_id, title, tag) VALUES ('a', '', 'First', 'Ops'),"
         " ('b', 'a', 'Second', '')");
  // The test later queries the lower-case "ünïcode", so the match depends on case folding beyond
  // ASCII.
  RunSql("INSERT INTO descs (id, desc) VALUES ('b', 'Ünïcode words here')");

  ASSERT_TRUE(UpgradeStep(tx(), 2));
  EXPECT_EQ(3, Version(tx()).value());
  EXPECT_EQ(TableNames(3), ExistingTables(tx()).value());
  // Returns the titles of the matching rows joined with ",", or "" when nothing matches.
  auto found = [this](const std::string& words) {
    return dbutils::QueryOne<std::string>(
               tx(), "SELECT group_concat(title, ',') FROM search WHERE search MATCH $1", words)
        .value()
        .value_or("");
  };
  EXPECT_EQ("Second", found("ünïcode"));
  // "alpha" is only the address alias and "ops" only the tag (stored as "Ops"). Both are found, so
  // the index covers alias and tag as well as title and description.
  EXPECT_EQ("First", found("alpha"));
  EXPECT_EQ("First", found("ops"));
  // The triggers keep the index current from now on.
  RunSql("UPDATE tree SET title = 'Renamed' WHERE id = 'a'");
  EXPECT_EQ("Renamed", found("renamed"));
  EXPECT_EQ("", found("first"));
}

TEST_F(Schema, VersionZeroUpgradesToOneByAddingTheIndexes) {
  ASSERT_TRUE(Create(tx()));
  // Only this one index is dropped before rewinding to 0. The upgrade must recreate it, and the
  // count of 1 also shows it is not created twice.
  RunSql("DROP INDEX address_space_parent_id");
  RunSql("PRAGMA user_version = 0");

  ASSERT_TRUE(UpgradeStep(tx(), 0));
  EXPECT_EQ(1, Version(tx()).value());
  EXPECT_EQ("1", Text("SELECT count(*) FROM sqlite_schema WHERE name = 'address_space_parent_id'"));

  // The current version has no upgrade step, so this must fail with the error text checked below.
  auto unknown = UpgradeStep(tx(), kCurrentVersion);
  ASSERT_FALSE(unknown);
  EXPECT_EQ("no upgrade from schema version 4", unknown.error().text);
}

}  // namespace
}  // namespace vintu::store::schema
