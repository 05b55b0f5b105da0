// DatabaseTest: each test gets a fresh in-memory database with the real
// tables and the first-run rows (namespace "you", cursor "user", the queue),
// and a write transaction open on it for the whole test, in which the store
// functions run; interactions begun on db() nest in it as savepoints.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dbutils/transaction.h"
#include "localdb/localdb.h"

namespace vintu::testutil {

// Runs `sql` in `tx` with `params` bound as text ($1, $2, ...) and returns the
// first column of the first row ("" or -1 when there is none).
std::string QueryText(const dbutils::Tx& tx, const std::string& sql,
                      const std::vector<std::string>& params = {});
int64_t QueryInt(const dbutils::Tx& tx, const std::string& sql,
                 const std::vector<std::string>& params = {});

class DatabaseTest : public ::testing::Test {
 public:
  // testutil::QueryText and QueryInt in the test's transaction.
  std::string QueryText(const std::string& sql, const std::vector<std::string>& params = {}) {
    return testutil::QueryText(tx(), sql, params);
  }
  int64_t QueryInt(const std::string& sql, const std::vector<std::string>& params = {}) {
    return testutil::QueryInt(tx(), sql, params);
  }

 protected:
  void SetUp() override;

  localdb::Db& db() { return *db_; }
  const dbutils::WriteTx& tx() const { return *tx_; }

  // A new item titled `title` under `parent` (address and item row); its id.
  std::string AddItem(const std::string& parent, const std::string& title,
                      const std::string& alias = "");
  // The id of the item titled `title` ("" when none).
  std::string IdOf(const std::string& title);

  const std::string& you_id() const { return you_id_; }
  const std::string& queue_root_id() const { return queue_root_id_; }
  const std::string& queue_node_id() const { return queue_node_id_; }

 private:
  std::optional<localdb::Db> db_;
  std::optional<dbutils::WriteTx> tx_;
  std::string you_id_;
  std::string queue_root_id_;
  std::string queue_node_id_;
};

}  // namespace vintu::testutil
