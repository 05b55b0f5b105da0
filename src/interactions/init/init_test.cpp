#include "interactions/init/init.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "config/config.h"
#include "dbutils/query.h"
#include "interactions/q/q.h"
#include "localdb/localdb.h"
#include "store/address_space/address_space.h"
#include "store/schema/schema.h"
#include "testutil/database_test.h"
#include "testutil/scoped_chdir.h"
#include "testutil/scoped_temp_dir.h"

namespace vintu::interactions::init {
namespace {

using testutil::DatabaseTest;

// Runs in a directory of its own, where InitDatabase finds no config.toml
// and makes database.db; the checks read that file afresh.
class FirstRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // InitDatabase uses the relative path database.db, so the change into the temporary directory
    // must have worked before anything runs.
    ASSERT_TRUE(cwd_.ok());
  }

  static std::string Text(const std::string& sql, const std::vector<std::string>& params = {}) {
    auto db = localdb::Db::OpenExistingReadOnly("database.db");
    // The error text takes the place of the result, so a failed open shows up as a mismatch in the
    // calling expectation.
    if (!db) return db.error().text;
    auto tx = dbutils::Tx::BeginRead(*db);
    if (!tx) return tx.error().text;
    return testutil::QueryText(*tx, sql, params);
  }
  static int64_t Int(const std::string& sql, const std::vector<std::string>& params = {}) {
    auto db = localdb::Db::OpenExistingReadOnly("database.db");
    // -1 is never a row count, so a failed open or read cannot pass as a count.
    if (!db) return -1;
    auto tx = dbutils::Tx::BeginRead(*db);
    if (!tx) return -1;
    return testutil::QueryInt(*tx, sql, params);
  }
  static int64_t Count(const char* table) {
    return Int(std::string("SELECT count(*) FROM ") + table);
  }

  testutil::ScopedTempDir dir_;
  // Declared after dir_, so it is built once the directory exists and destroyed, moving back,
  // before the directory is removed.
  testutil::ScopedChdir cwd_{dir_.path()};
};

TEST_F(FirstRunTest, CreatesTheNamespaceTheCursorAndTheQueueOnce) {
  ASSERT_TRUE(InitDatabase(config::DefaultConfig()));
  // Three addresses: "you" as number 1, the queue's ref "your_q" as 2 and its tree address as 3.
  // Two items, "(you)" and "(Your Q)", and the one cursor "user".
  EXPECT_EQ(3, Count("address_space"));
  EXPECT_EQ(2, Count("tree"));
  EXPECT_EQ(1, Count("cursors"));
  for (const char* table : {"refs", "estimators", "intervals", "descs"}) EXPECT_EQ(0, Count(table));

  std::string you = Text("SELECT cursor FROM cursors WHERE type = 'user'");
  EXPECT_EQ(you, Text(
                     "SELECT id FROM address_space WHERE numeric_id = 1 AND alias = 'you' AND "
                     "parent_id = '' AND tln_id = id AND object_type = 'tree' AND object_id = '' "
                     "AND special = 0"));
  EXPECT_EQ(1, Int(
                   "SELECT count(*) FROM tree WHERE id = $1 AND title = '(you)' AND alias = 'you' "
                   "AND numeric_id = 0 AND status = 'MissingStatus' AND category = 'MissingCat' "
                   "AND flags = 0 AND logged = 0 AND time_opened = -62135596800 "
                   "AND time_closed = -62135596800 AND parent_id = ''",
                   {you}));
  std::string node = Text(
      "SELECT object_id FROM address_space WHERE numeric_id = 2 AND alias = 'your_q' AND "
      "object_type = 'ref'");
  // The ref address at number 2 points through its object_id at the queue's tree address, number
  // 3.
  EXPECT_EQ(node, Text(
                      "SELECT id FROM address_space WHERE numeric_id = 3 AND alias = 'your_q' "
                      "AND object_type = 'tree' AND object_id = ''"));
  EXPECT_EQ("(Your Q)", Text("SELECT title FROM tree WHERE id = $1", {node}));

  // A second run finds everything in place and only reads, so no counts change.
  ASSERT_TRUE(InitDatabase(config::DefaultConfig()));
  EXPECT_EQ(3, Count("address_space"));
  EXPECT_EQ(2, Count("tree"));
  EXPECT_EQ(1, Count("cursors"));
}

TEST_F(FirstRunTest, AFailureLeavesNoPartOfTheFirstRun) {
  {
    auto db = localdb::Db::Open("database.db", 0);
    ASSERT_TRUE(db);
    auto created = dbutils::InWriteTransaction(*db, [](const dbutils::WriteTx& tx) -> Result<> {
      auto tables = store::schema::Create(tx);
      if (!tables) return tables;
      // The trigger aborts the insert of the queue's item. The first run therefore fails after
      // "you" and the cursor were written in the same transaction.
      return dbutils::Exec(
          tx,
          "CREATE TRIGGER refuse_queue BEFORE INSERT ON tree WHEN NEW.title = '(Your Q)' "
          "BEGIN SELECT RAISE(ABORT, 'queue refused'); END");
    });
    ASSERT_TRUE(created) << created.error().text;
  }

  auto result = InitDatabase(config::DefaultConfig());
  ASSERT_FALSE(result);
  EXPECT_EQ("queue refused", result.error().Cause.text);
  // Nothing of the failed run is left: "you" and the cursor were rolled back with the queue.
  EXPECT_EQ(0, Count("address_space"));
  EXPECT_EQ(0, Count("tree"));
  EXPECT_EQ(0, Count("cursors"));
}

TEST_F(FirstRunTest, AFileThatIsNotADatabaseIsAnError) {
  testutil::WriteFile("database.db", "this is not sqlite at all, just text.\n");
  auto result = InitDatabase(config::DefaultConfig());
  ASSERT_FALSE(result);
  EXPECT_EQ("database.db: file is not a database", result.error().Cause.text);
  // Besides naming the file, the failure is classified as damage.
  EXPECT_TRUE(IsDamaged(result.error().Cause));
}

TEST_F(FirstRunTest, AnEmptyFileBecomesANewDatabase) {
  // An empty file reads as version 0 with no tables, which counts as a new file.
  testutil::WriteFile("database.db", "");
  ASSERT_TRUE(InitDatabase(config::DefaultConfig()));
  EXPECT_EQ(3, Count("address_space"));
}

// A commit is durable when it returns: the journal's header is zeroed and
// synced (the journal is not deleted, which leaves the commit to the
// directory's write-back), the journal is kept to 1 MiB, and every commit is
// synced in full.
TEST_F(FirstRunTest, CommitsKeepTheJournalAndSyncInFull) {
  auto db = InitDatabase(config::DefaultConfig());
  ASSERT_TRUE(db);
  auto tx = dbutils::Tx::BeginRead(*db);
  ASSERT_TRUE(tx);
  EXPECT_EQ("persist", testutil::QueryText(*tx, "PRAGMA journal_mode"));
  // 1 << 20 bytes is 1 MiB.
  EXPECT_EQ(1 << 20, testutil::QueryInt(*tx, "PRAGMA journal_size_limit"));
  EXPECT_EQ(2, testutil::QueryInt(*tx, "PRAGMA synchronous"));  // FULL
}

// The journal a commit leaves is opened again by the next; one that went
// away (moved with the database by "vintu clean") is made again. Either way
// a commit lands, and what is left is never rolled back.
TEST_F(FirstRunTest, CommitsLandWithTheJournalKeptOrGone) {
  auto db = InitDatabase(config::DefaultConfig());
  ASSERT_TRUE(db);
  auto insert = [&](const char* sql) {
    auto tx = dbutils::WriteTx::Begin(*db);
    ASSERT_TRUE(tx);
    ASSERT_TRUE(dbutils::Exec(*tx, sql));
    ASSERT_TRUE(tx->Commit());
  };
  insert("INSERT INTO estimators (model_type) VALUES ('kept')");
  // In persist mode the journal file stays on disk after a commit.
  ASSERT_TRUE(std::filesystem::exists("database.db-journal"));
  ASSERT_TRUE(std::filesystem::remove("database.db-journal"));
  // With the journal removed, the next commit must create it again and still land.
  insert("INSERT INTO estimators (model_type) VALUES ('made again')");
  EXPECT_TRUE(std::filesystem::exists("database.db-journal"));
  insert("INSERT INTO estimators (model_type) VALUES ('kept again')");
  EXPECT_EQ("kept,made again,kept again",
            Text("SELECT group_concat(model_type, ',') FROM (SELECT model_type FROM estimators "
                 "ORDER BY rowid)"));
}

TEST_F(FirstRunTest, ADatabaseInAMissingDirectoryIsAnError) {
  config::Config c = config::DefaultConfig();
  c.DBFilePath = "missing/dir/database.db";
  auto result = InitDatabase(c);
  ASSERT_FALSE(result);
  // The error names the path, and the missing directories are not created.
  EXPECT_EQ("open missing/dir/database.db: no such file or directory", result.error().Cause.text);
}

using FirstRunRows = DatabaseTest;

TEST_F(FirstRunRows, CursorLookupsAndUpdates) {
  namespace as = store::address_space;
  // The fixture's database has the cursor "user" standing on "you"; an unknown cursor type is
  // NoRows, with the text shown.
  EXPECT_EQ(you_id(), as::LoadCursor(tx(), "user").value());
  auto other = as::LoadCursor(tx(), "other");
  ASSERT_FALSE(other);
  EXPECT_TRUE(IsNoRows(other.error()));
  EXPECT_EQ("sql: no rows in result set", other.error().text);

  // UpdateCursor succeeds for an address that does not exist and for a cursor type that has no
  // row.
  EXPECT_TRUE(as::UpdateCursor(tx(), "no-such-address", "user"));
  EXPECT_EQ("no-such-address", as::LoadCursor(tx(), "user").value());
  EXPECT_TRUE(as::UpdateCursor(tx(), "x", "missing-cursor"));
  // A second cursor of type "user" is refused.
  EXPECT_FALSE(as::InitCursor(tx(), you_id(), "user"));  // one cursor per type
}

TEST_F(FirstRunRows, CreateAddressNumbersChildrenAndKeepsTopLevelNumbersAsGiven) {
  namespace as = store::address_space;
  AddressSpaceRecord child;
  child.ParentId = you_id();
  child.ObjectType = "tree";
  auto made = as::CreateAddress(tx(), child);
  ASSERT_TRUE(made);
  EXPECT_EQ(36u, made->Id.size());
  // Number 4 follows the three addresses of the first run.
  EXPECT_EQ(4, made->NumericId);
  EXPECT_EQ(you_id(), QueryText("SELECT tln_id FROM address_space WHERE id = $1", {made->Id}));

  AddressSpaceRecord top;
  top.ObjectType = "tree";
  auto made_top = as::CreateAddress(tx(), top);
  ASSERT_TRUE(made_top);
  // The returned record keeps the number it was given, 0, and names itself as its top-level
  // namespace, while the stored row gets the next number, 5.
  EXPECT_EQ(0, made_top->NumericId);
  EXPECT_EQ(made_top->Id, made_top->TlnId);
  EXPECT_EQ(5, QueryInt("SELECT numeric_id FROM address_space WHERE id = $1", {made_top->Id}));

  AddressSpaceRecord orphan;
  orphan.ParentId = "no-such-parent";
  auto refused = as::CreateAddress(tx(), orphan);
  ASSERT_FALSE(refused);
  // A missing parent is NoRows and adds no row, so the count stays at 5.
  EXPECT_TRUE(IsNoRows(refused.error()));
  EXPECT_EQ(5, QueryInt("SELECT count(*) FROM address_space"));
}

TEST_F(FirstRunRows, NumbersAreNeverReused) {
  namespace as = store::address_space;
  AddressSpaceRecord child;
  child.ParentId = you_id();
  auto first = as::CreateAddress(tx(), child);
  ASSERT_TRUE(first);
  ASSERT_TRUE(dbutils::Exec(tx(), "DELETE FROM address_space WHERE id = $1", first->Id));
  auto second = as::CreateAddress(tx(), child);
  ASSERT_TRUE(second);
  // Deleting the newest address does not free its number: the next address still gets the one
  // after it.
  EXPECT_EQ(first->NumericId + 1, second->NumericId);
}

TEST_F(FirstRunRows, QueueRootIsFoundByAliasAndObject) {
  EXPECT_EQ(queue_root_id(), q::GetQ(db()).value());
  // InitQ on a file that already has the queue returns the same root and creates no address.
  EXPECT_EQ(queue_root_id(), q::InitQ(db()).value());
  EXPECT_EQ(3, QueryInt("SELECT count(*) FROM address_space"));
}

}  // namespace
}  // namespace vintu::interactions::init
