#include "dbutils/transaction.h"

#include <sqlite3.h>

#include <string>

#include <gtest/gtest.h>

#include "dbutils/dbutils.h"
#include "localdb/localdb.h"
#include "localdb/localdb_internal.h"
#include "testutil/scoped_temp_dir.h"

namespace vintu::dbutils {
namespace {

// A file database with one table t(v); the handle is the process-wide one.
class TransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(localdb::OpenFileForTesting(dir_.File("db")));
    Run("CREATE TABLE t (v INTEGER)");
  }

  static void Run(const std::string& sql) {
    auto stmt = Statement::Prepare(sql);
    ASSERT_TRUE(stmt) << stmt.error().text;
    auto done = stmt->Exec();
    ASSERT_TRUE(done) << done.error().text;
  }
  static std::string Values() {
    auto stmt = Statement::Prepare("SELECT group_concat(v, ',') FROM (SELECT v FROM t ORDER BY v)");
    if (!stmt || !stmt->Step().value_or(false)) return "error";
    return GetString(*stmt, 0);
  }

  testutil::ScopedTempDir dir_;
};

TEST_F(TransactionTest, CommitsOnceAndRollsBackUnlessCommitted) {
  {
    auto tx = Transaction::Begin();
    ASSERT_TRUE(tx);
    Run("INSERT INTO t (v) VALUES (1)");
    ASSERT_TRUE(tx->Commit());
    auto again = tx->Commit();
    ASSERT_FALSE(again);
    EXPECT_EQ("transaction already finished", again.error().text);
  }
  {
    auto tx = Transaction::Begin();
    ASSERT_TRUE(tx);
    Run("INSERT INTO t (v) VALUES (2)");
  }  // not committed: rolled back
  EXPECT_EQ("1", Values());
  EXPECT_NE(0, sqlite3_get_autocommit(localdb::DB()));  // nothing left open
}

TEST_F(TransactionTest, NestedWritesAreSavepoints) {
  auto outer = Transaction::Begin();
  ASSERT_TRUE(outer);
  Run("INSERT INTO t (v) VALUES (1)");
  {
    auto kept = Transaction::Begin();
    ASSERT_TRUE(kept);
    Run("INSERT INTO t (v) VALUES (2)");
    ASSERT_TRUE(kept->Commit());
  }
  {
    auto dropped = Transaction::Begin();
    ASSERT_TRUE(dropped);
    Run("INSERT INTO t (v) VALUES (3)");
  }  // rolls back its own writes only
  EXPECT_EQ("1,2", Values());
  {
    auto read = Transaction::BeginRead();  // a read inside a write joins it
    ASSERT_TRUE(read);
    EXPECT_EQ("1,2", Values());
    ASSERT_TRUE(read->Commit());
  }
  outer->Rollback();  // undoes the committed savepoint too
  EXPECT_EQ("", Values());
}

TEST_F(TransactionTest, AWriteCannotNestInsideARead) {
  {
    auto read = Transaction::BeginRead();
    ASSERT_TRUE(read);
    EXPECT_EQ("", Values());
    auto write = Transaction::Begin();
    ASSERT_FALSE(write);
    EXPECT_EQ("cannot write inside a read transaction", write.error().text);
    ASSERT_TRUE(read->Commit());
  }
  auto write = Transaction::Begin();  // fine once the read has ended
  ASSERT_TRUE(write);
  ASSERT_TRUE(write->Commit());
}

TEST_F(TransactionTest, AWriteTakesTheLockAtOnce) {
  sqlite3* other = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(dir_.File("db").c_str(), &other));
  auto tx = Transaction::Begin();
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
  auto root = Statement::Prepare("SELECT rootpage FROM sqlite_schema WHERE name = 't_v'");
  ASSERT_TRUE(root && root->Step().value());
  const int64_t page = GetInt(*root, 0);
  root = std::unexpected(Error{});
  ASSERT_TRUE(localdb::OpenInMemoryForTesting());  // closes the file
  const std::string path = dir_.File("db");
  std::string bytes = testutil::ReadFile(path);
  bytes.replace(static_cast<size_t>((page - 1) * 4096), 16, std::string(16, '\xff'));  // 4096-byte pages
  testutil::WriteFile(path, bytes);
  ASSERT_TRUE(localdb::OpenFileForTesting(path));

  // Off: the damage goes unseen.
  localdb::SetIntegrityCheckEvery(0);
  {
    auto tx = Transaction::Begin();
    ASSERT_TRUE(tx) << tx.error().text;
  }
  // Due at every write transaction: refused, and the handle marked damaged.
  localdb::SetIntegrityCheckEvery(1);
  auto refused = Transaction::Begin();
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().text.starts_with(path + " is damaged: ")) << refused.error().text;
  EXPECT_TRUE(IsDamaged(refused.error()));
  EXPECT_TRUE(refused.error().text.ends_with("; the file was left unchanged"));
  ASSERT_NE(nullptr, localdb::Damage());
  EXPECT_EQ(bytes, testutil::ReadFile(path));
  localdb::SetIntegrityCheckEvery(0);
}

}  // namespace
}  // namespace vintu::dbutils
