#include "dbutils/transaction.h"

#include <sqlite3.h>

#include <string>

#include <gtest/gtest.h>

#include <optional>

#include "dbutils/query.h"
#include "localdb/localdb.h"
#include "testutil/scoped_temp_dir.h"

namespace vintu::dbutils {
namespace {

// A file database with one table t(v). Run and Values use the SQLite handle
// directly, so that they work in and out of the transactions under test.
class TransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto db = localdb::Db::OpenFileForTesting(dir_.File("db"));
    ASSERT_TRUE(db);
    db_.emplace(std::move(*db));
    Run("CREATE TABLE t (v INTEGER)");
  }

  localdb::Db& db() { return *db_; }

  void Run(const std::string& sql) {
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db().Handle(), sql.c_str(), nullptr, nullptr, nullptr))
        << sqlite3_errmsg(db().Handle());
  }
  std::string Values() {
    std::string out = "error";
    auto keep = [](void* sink, int, char** values, char**) {
      *static_cast<std::string*>(sink) = values[0] != nullptr ? values[0] : "";
      return 0;
    };
    sqlite3_exec(db().Handle(), "SELECT group_concat(v, ',') FROM (SELECT v FROM t ORDER BY v)",
                 keep, &out, nullptr);
    return out;
  }

  testutil::ScopedTempDir dir_;
  std::optional<localdb::Db> db_;
};

// A write hook that leaves its marks in t: 100 when a transaction opens,
// 200 when it closes; a hook whose command line is "refuse" fails to close.
Result<> markOpen(const WriteTx& tx, const localdb::WriteHook&) {
  return Exec(tx, "INSERT INTO t (v) VALUES (100)");
}
Result<> markClose(const WriteTx& tx, const localdb::WriteHook& hook) {
  if (hook.CommandLine == "refuse") return Fail("refused");
  return Exec(tx, "INSERT INTO t (v) VALUES (200)");
}

TEST_F(TransactionTest, TheWriteHookRunsAroundEachOutermostWriteTransactionOnly) {
  db().SetWriteHook({.CommandLine = "cmd", .Keep = 1, .Open = &markOpen, .Close = &markClose});
  {
    auto read = Tx::BeginRead(db());
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->Commit());
  }
  EXPECT_EQ("", Values());
  {
    auto outer = WriteTx::Begin(db());
    ASSERT_TRUE(outer);
    auto inner = WriteTx::Begin(db());
    ASSERT_TRUE(inner);
    Run("INSERT INTO t (v) VALUES (1)");
    ASSERT_TRUE(inner->Commit());
    ASSERT_TRUE(outer->Commit());
  }
  EXPECT_EQ("1,100,200", Values());
  {
    auto dropped = WriteTx::Begin(db());
    ASSERT_TRUE(dropped);
    Run("INSERT INTO t (v) VALUES (2)");
  }
  EXPECT_EQ("1,100,200", Values());
  db().SetWriteHook(
      {.CommandLine = "refuse", .Keep = 1, .Open = &markOpen, .Close = &markClose});
  {
    auto refused = WriteTx::Begin(db());
    ASSERT_TRUE(refused);
    Run("INSERT INTO t (v) VALUES (3)");
    auto committed = refused->Commit();
    ASSERT_FALSE(committed);
    EXPECT_EQ("refused", committed.error().text);
  }
  EXPECT_EQ("1,100,200", Values());
}

TEST_F(TransactionTest, CommitsOnceAndRollsBackUnlessCommitted) {
  {
    auto tx = WriteTx::Begin(db());
    ASSERT_TRUE(tx);
    Run("INSERT INTO t (v) VALUES (1)");
    ASSERT_TRUE(tx->Commit());
    auto again = tx->Commit();
    ASSERT_FALSE(again);
    EXPECT_EQ("transaction already finished", again.error().text);
  }
  {
    auto tx = WriteTx::Begin(db());
    ASSERT_TRUE(tx);
    Run("INSERT INTO t (v) VALUES (2)");
  }  // not committed: rolled back
  EXPECT_EQ("1", Values());
  EXPECT_NE(0, sqlite3_get_autocommit(db().Handle()));  // nothing left open
}

TEST_F(TransactionTest, NestedWritesAreSavepoints) {
  auto outer = WriteTx::Begin(db());
  ASSERT_TRUE(outer);
  Run("INSERT INTO t (v) VALUES (1)");
  {
    auto kept = WriteTx::Begin(db());
    ASSERT_TRUE(kept);
    Run("INSERT INTO t (v) VALUES (2)");
    ASSERT_TRUE(kept->Commit());
  }
  {
    auto dropped = WriteTx::Begin(db());
    ASSERT_TRUE(dropped);
    Run("INSERT INTO t (v) VALUES (3)");
  }  // rolls back its own writes only
  EXPECT_EQ("1,2", Values());
  {
    auto read = Tx::BeginRead(db());  // a read inside a write joins it
    ASSERT_TRUE(read);
    EXPECT_EQ("1,2", Values());
    ASSERT_TRUE(read->Commit());
  }
  outer->Rollback();  // undoes the committed savepoint too
  EXPECT_EQ("", Values());
}

TEST_F(TransactionTest, AWriteCannotNestInsideARead) {
  {
    auto read = Tx::BeginRead(db());
    ASSERT_TRUE(read);
    EXPECT_EQ("", Values());
    auto write = WriteTx::Begin(db());
    ASSERT_FALSE(write);
    EXPECT_EQ("cannot write inside a read transaction", write.error().text);
    ASSERT_TRUE(read->Commit());
  }
  auto write = WriteTx::Begin(db());  // fine once the read has ended
  ASSERT_TRUE(write);
  ASSERT_TRUE(write->Commit());
}

TEST_F(TransactionTest, AWriteTakesTheLockAtOnce) {
  sqlite3* other = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(dir_.File("db").c_str(), &other));
  auto tx = WriteTx::Begin(db());
  ASSERT_TRUE(tx);
  // Before any write of ours, another connection can no longer start one.
  EXPECT_EQ(SQLITE_BUSY, sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
  ASSERT_TRUE(tx->Commit());
  EXPECT_EQ(SQLITE_OK, sqlite3_exec(other, "BEGIN IMMEDIATE; ROLLBACK", nullptr, nullptr, nullptr));
  sqlite3_close(other);
}

TEST_F(TransactionTest, EveryNthWriteChecksTheFileFirstAndRefusesDamage) {
  Run("CREATE INDEX t_v ON t (v)");
  for (int i = 0; i < 50; ++i) Run("INSERT INTO t (v) VALUES (" + std::to_string(i) + ")");
  // Garbage over the start of the index's root page.
  int64_t page = 0;
  {
    auto read = Tx::BeginRead(db());
    ASSERT_TRUE(read);
    page = QueryOne<int64_t>(*read, "SELECT rootpage FROM sqlite_schema WHERE name = 't_v'")
               .value()
               .value_or(0);
  }
  db_.reset();  // closes the file
  const std::string path = dir_.File("db");
  std::string bytes = testutil::ReadFile(path);
  bytes.replace(static_cast<size_t>((page - 1) * 4096), 16, std::string(16, '\xff'));  // 4096-byte pages
  testutil::WriteFile(path, bytes);
  auto reopened = localdb::Db::OpenFileForTesting(path);
  ASSERT_TRUE(reopened);
  db_.emplace(std::move(*reopened));

  // Off: the damage goes unseen.
  db().SetIntegrityCheckEvery(0);
  {
    auto tx = WriteTx::Begin(db());
    ASSERT_TRUE(tx) << tx.error().text;
  }
  // Due at every write transaction: refused, and the handle marked damaged.
  db().SetIntegrityCheckEvery(1);
  auto refused = WriteTx::Begin(db());
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().text.starts_with(path + " is damaged: ")) << refused.error().text;
  EXPECT_TRUE(IsDamaged(refused.error()));
  EXPECT_TRUE(refused.error().text.ends_with("; the file was left unchanged"));
  ASSERT_NE(nullptr, db().Damage());
  EXPECT_EQ(bytes, testutil::ReadFile(path));
  db().SetIntegrityCheckEvery(0);
}

}  // namespace
}  // namespace vintu::dbutils
