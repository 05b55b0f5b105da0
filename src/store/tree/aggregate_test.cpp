/*
 * Tests the subtree totals on small trees whose items each have one address and one item row. The
 * tests cover which flag bit lets a descendant count and that the item itself never counts. They
 * also check what a leaf and a missing id give, and that cyclic parent links end the walk with
 * each item counted once.
 */
#include "store/tree/aggregate.h"

#include <chrono>

#include <gtest/gtest.h>

#include "store/address_space/address_space.h"
#include "store/tree/tree.h"
#include "testutil/database_test.h"

namespace vintu::store::tree {
namespace {

using namespace std::chrono_literals;
using testutil::DatabaseTest;

// An address record that names the item `id`, as the lookups take it.
AddressSpaceRecord ItemAt(const std::string& id) {
  AddressSpaceRecord a;
  a.Id = id;
  return a;
}

class AggregateTest : public DatabaseTest {
 protected:
  // Creates an address under parent, then the item row on it with the given values and flag bits;
  // after recording a failure it returns "" so the test goes on.
  std::string AddItem(const std::string& parent, Duration logged, Duration estimate,
                      int64_t difficulty, int64_t flags) {
    AddressSpaceRecord a;
    a.ParentId = parent;
    a.ObjectType = "tree";
    auto address = address_space::CreateAddress(tx(), a);
    EXPECT_TRUE(address) << address.error().text;
    if (!address) return "";
    TreeRecord content;
    content.Logged = logged;
    content.Estimate = estimate;
    content.Difficulty = difficulty;
    content.Flags = flags;
    auto id = CreateNode(tx(), *address, content);
    EXPECT_TRUE(id) << id.error().text;
    return id.value_or("");
  }
};

TEST_F(AggregateTest, TotalsCountOnlyFlaggedDescendants) {
  // root (counts never) ── a: 1h logged, est 10m, diff 2, logged bit
  //                     └─ b: 2h logged, est 20m, diff 3, estimate bit only
  //                          └─ c: 30m logged, est 40m, diff 5, both bits
  std::string root = AddItem(you_id(), 8h, 8h, 8, 1 | 16);
  std::string a = AddItem(root, 1h, 10min, 2, 1);
  std::string b = AddItem(root, 2h, 20min, 3, 16);
  AddItem(b, 30min, 40min, 5, 1 | 16);

  // Logged time counts descendants with bit 1: a 1h + c 30m = 90m. Estimate counts those with bit
  // 16: b 20m + c 40m = 60m. The root's own 8h never counts.
  auto logged = AggregateLoggedTime(tx(), root);
  ASSERT_TRUE(logged) << logged.error().text;
  EXPECT_EQ(Duration{90min}, *logged);
  auto estimated = AggregateEstimatedTime(tx(), root);
  ASSERT_TRUE(estimated) << estimated.error().text;
  EXPECT_EQ(Duration{60min}, *estimated);

  // AggregateAndUpdate selects by the logged bit for all three sums: estimate a 10m + c 40m = 50m,
  // difficulty 2 + 5 = 7, and the root's flags 1|16 gain 8.
  ASSERT_TRUE(AggregateAndUpdate(tx(), root));
  auto got = GetNode(tx(), ItemAt(root));
  ASSERT_TRUE(got);
  EXPECT_EQ(Duration{90min}, got->Logged);
  EXPECT_EQ(Duration{50min}, got->Estimate);  // logged bit decides here
  EXPECT_EQ(7, got->Difficulty);
  EXPECT_EQ(1 | 8 | 16, got->Flags);
  // Only the root's row is written; a keeps its own 1h.
  EXPECT_EQ(Duration{1h}, GetNode(tx(), ItemAt(a))->Logged);
}

TEST_F(AggregateTest, LeafGetsZeroTotalsAndTheBits) {
  std::string leaf = AddItem(you_id(), 1h, 2h, 3, 64);
  ASSERT_TRUE(AggregateAndUpdate(tx(), leaf));
  auto got = GetNode(tx(), ItemAt(leaf));
  ASSERT_TRUE(got);
  EXPECT_EQ(Duration{0}, got->Logged);
  EXPECT_EQ(Duration{0}, got->Estimate);
  EXPECT_EQ(0, got->Difficulty);
  EXPECT_EQ(64 | 25, got->Flags);

  EXPECT_EQ(Duration{0}, AggregateLoggedTime(tx(), "no-such-id").value_or(Duration{-1}));
  EXPECT_EQ(Duration{0}, AggregateEstimatedTime(tx(), "no-such-id").value_or(Duration{-1}));
  // A missing id updates no row and still succeeds.
  EXPECT_TRUE(AggregateAndUpdate(tx(), "no-such-id"));
}

TEST_F(AggregateTest, CyclicLinksEndTheWalkAndCountEachItemOnce) {
  std::string a = AddItem(you_id(), 1h, 1h, 1, 1 | 16);
  std::string b = AddItem(a, 2h, 2h, 2, 1 | 16);
  std::string c = AddItem(b, 4h, 4h, 4, 1 | 16);
  QueryText("UPDATE tree SET parent_id = $1 WHERE id = $2", {c, a});  // a -> c -> b -> a

  // From a the walk meets b, c and then a again, which UNION drops: 2h + 4h = 6h. From b: c 4h + a
  // 1h = 5h. From c: difficulty a 1 + b 2 = 3.
  EXPECT_EQ(Duration{6h}, AggregateLoggedTime(tx(), a).value_or(Duration{-1}));
  EXPECT_EQ(Duration{5h}, AggregateEstimatedTime(tx(), b).value_or(Duration{-1}));
  ASSERT_TRUE(AggregateAndUpdate(tx(), c));
  EXPECT_EQ(3, GetNode(tx(), ItemAt(c))->Difficulty);
}

}  // namespace
}  // namespace vintu::store::tree
