/*
 * SetUp builds each test's state in a fixed order: an in-memory database, a write transaction on
 * it that stays open for the whole test, the schema, the self namespace, then the queue, and
 * finally the ids of the user cursor and the queue read back. AddItem makes an item as the tree
 * store expects, an address first and then the row under it. QueryText and QueryInt bind every
 * parameter as text and turn any failure into a fixed value instead of an error.
 */
#include "testutil/database_test.h"

#include "dbutils/query.h"
#include "interactions/init/init.h"
#include "interactions/q/q.h"
#include "store/address_space/address_space.h"
#include "store/schema/schema.h"
#include "store/tree/tree.h"
#include "types/tree_record.h"

namespace vintu::testutil {

void DatabaseTest::SetUp() {
  auto db = localdb::Db::OpenInMemoryForTesting();
  ASSERT_TRUE(db) << db.error().text;
  // Both the database and the transaction sit in optionals because each exists only once its
  // factory has succeeded; the database is stored before the transaction begins on it.
  db_.emplace(std::move(*db));
  auto tx = dbutils::WriteTx::Begin(*db_);
  ASSERT_TRUE(tx) << tx.error().text;
  tx_.emplace(std::move(*tx));
  ASSERT_TRUE(store::schema::Create(*tx_));
  auto created = interactions::init::InitSelfNamespace(*tx_);
  ASSERT_TRUE(created) << created.error().text;
  // InitQ takes the database rather than tx_ and runs after the namespace has been created in the
  // open transaction.
  auto queue = interactions::q::InitQ(*db_);
  ASSERT_TRUE(queue) << queue.error().text;
  auto you = store::address_space::LoadCursor(*tx_, store::address_space::kUserCursor);
  ASSERT_TRUE(you);
  you_id_ = *you;
  // InitQ gives the queue's address id; the queue's item is that address's object_id.
  queue_root_id_ = *queue;
  queue_node_id_ = QueryText("SELECT object_id FROM address_space WHERE id = $1", {*queue});
}

std::string DatabaseTest::AddItem(const std::string& parent, const std::string& title,
                                  const std::string& alias) {
  AddressSpaceRecord a;
  a.ParentId = parent;
  a.ObjectType = "tree";
  a.Alias = alias;
  auto address = store::address_space::CreateAddress(tx(), a);
  EXPECT_TRUE(address) << address.error().text;
  if (!address) return "";
  TreeRecord item;
  item.Title = title;
  auto id = store::tree::CreateNode(tx(), *address, item);
  EXPECT_TRUE(id) << id.error().text;
  return id.value_or("");
}

std::string DatabaseTest::IdOf(const std::string& title) {
  return QueryText("SELECT id FROM tree WHERE title = $1", {title});
}

namespace {

// Parameters are bound from position 1, matching $1, $2 and so on in the SQL.
Result<dbutils::Statement> prepareWith(const dbutils::Tx& tx, const std::string& sql,
                                       const std::vector<std::string>& params) {
  auto stmt = dbutils::Statement::Prepare(tx, sql);
  if (!stmt) return stmt;
  for (size_t i = 0; i < params.size(); ++i) stmt->BindText(static_cast<int>(i + 1), params[i]);
  return stmt;
}

}  // namespace

std::string QueryText(const dbutils::Tx& tx, const std::string& sql,
                      const std::vector<std::string>& params) {
  auto stmt = prepareWith(tx, sql, params);
  if (!stmt) return "prepare error: " + stmt.error().text;
  auto row = stmt->Step();
  // A failed step and an empty result both give "", so "" cannot tell them apart.
  if (!row || !*row) return "";
  return dbutils::GetString(*stmt, 0);
}

int64_t QueryInt(const dbutils::Tx& tx, const std::string& sql,
                 const std::vector<std::string>& params) {
  auto stmt = prepareWith(tx, sql, params);
  // -1 stands for every failure, so it cannot be told from a stored -1.
  if (!stmt) return -1;
  auto row = stmt->Step();
  if (!row || !*row) return -1;
  return dbutils::GetInt(*stmt, 0);
}

}  // namespace vintu::testutil
