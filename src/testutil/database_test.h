// DatabaseTest: each test gets a fresh in-memory database with the real
// tables and the first-run rows (namespace "you", cursor "user", the queue).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vintu::testutil {

class DatabaseTest : public ::testing::Test {
 public:
  // Runs `sql` with `params` bound as text ($1, $2, ...) and returns the first
  // column of the first row ("" or -1 when there is none).
  static std::string QueryText(const std::string& sql, const std::vector<std::string>& params = {});
  static int64_t QueryInt(const std::string& sql, const std::vector<std::string>& params = {});

 protected:
  void SetUp() override;

  // A new item titled `title` under `parent` (address and item row); its id.
  static std::string AddItem(const std::string& parent, const std::string& title,
                             const std::string& alias = "");
  // The id of the item titled `title` ("" when none).
  static std::string IdOf(const std::string& title);

  const std::string& you_id() const { return you_id_; }
  const std::string& queue_root_id() const { return queue_root_id_; }
  const std::string& queue_node_id() const { return queue_node_id_; }

 private:
  std::string you_id_;
  std::string queue_root_id_;
  std::string queue_node_id_;
};

}  // namespace vintu::testutil
