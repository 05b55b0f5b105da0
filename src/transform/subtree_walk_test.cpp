/*
 * Checks WalkSubtree on small in-memory address lists: which rows a walk keeps, how each level is
 * ordered by creation time and number in either direction, and what happens when the root is
 * missing or sits on a cycle of parent links.
 */
#include "transform/subtree_walk.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vintu::transform {
namespace {

AddressSpaceRecord addr(std::string id, std::string parent_id, int64_t number,
                        int64_t created = 0) {
  AddressSpaceRecord a;
  a.Id = std::move(id);
  a.ParentId = std::move(parent_id);
  a.NumericId = number;
  // Seconds after the Time epoch; rows left at the default 0 tie on CreatedAt, so NumericId
  // decides their order.
  a.CreatedAt = Time{std::chrono::seconds{created}};
  return a;
}

std::vector<std::string> ids(const std::vector<AddressSpaceRecord>& walked) {
  std::vector<std::string> out;
  for (const AddressSpaceRecord& a : walked) out.push_back(a.Id);
  return out;
}

TEST(WalkSubtree, LevelByLevelInCreationOrderDownToTheDepth) {
  // r ─ a (created 2) ─ a1
  //   └ b (created 1) ─ b1 ─ b11
  // c, outside; d, whose parent is r's parent "" (no link).
  const std::vector<AddressSpaceRecord> all{
      addr("a1", "a", 6), addr("r", "", 1),  addr("a", "r", 3, 2),   addr("b", "r", 2, 1),
      addr("b1", "b", 5), addr("b11", "b1", 7), addr("c", "x", 4), addr("d", "", 8)};
  EXPECT_EQ((std::vector<std::string>{"r"}), ids(WalkSubtree(all, "r", 0, false)));
  // Depth 1 stops after r's children; ascending, b (created 1) comes before a (created 2).
  EXPECT_EQ((std::vector<std::string>{"r", "b", "a"}), ids(WalkSubtree(all, "r", 1, false)));
  EXPECT_EQ((std::vector<std::string>{"r", "a", "b", "a1", "b1", "b11"}),
            ids(WalkSubtree(all, "r", 10, true)));
  // Equal creation times: by number.
  EXPECT_EQ((std::vector<std::string>{"r", "b", "a", "b1", "a1", "b11"}),
            ids(WalkSubtree(all, "r", 10, false)));
  EXPECT_EQ((std::vector<std::string>{"b1", "b11"}), ids(WalkSubtree(all, "b1", 10, false)));
  EXPECT_TRUE(WalkSubtree(all, "missing", 10, false).empty());
}

TEST(WalkSubtree, ALinkBackToTheRootEndsThere) {
  const std::vector<AddressSpaceRecord> all{addr("r", "b", 1), addr("a", "r", 2),
                                            addr("b", "a", 3)};
  // The root is never taken as a child, so b's link back to r adds nothing and the walk ends after
  // three rows.
  EXPECT_EQ((std::vector<std::string>{"r", "a", "b"}), ids(WalkSubtree(all, "r", 100, false)));
}

}  // namespace
}  // namespace vintu::transform
