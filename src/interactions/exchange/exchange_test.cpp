/*
 * Tests the export walk that ForEachExportItem performs over a small tree built in the test
 * database. They check the order and depth of each item written, the depth returned, the stop at a
 * depth limit and the error for an unknown address. Each test builds items with the fixture's
 * AddItem and reads the walk through Walk, which records every call of the writer as
 * "title@depth".
 */
#include "interactions/exchange/exchange.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exchange/exchange.h"
#include "store/address_space/address_space.h"
#include "testutil/database_test.h"

namespace vintu::interactions::exchange {
namespace {

using vintu::exchange::ItemExtras;

class ExportWalkTest : public testutil::DatabaseTest {
 protected:
  // "title@depth" of each item written for `id`, and the depth returned.
  std::vector<std::string> Walk(const std::string& id, int max_depth, int* deepest) {
    std::vector<std::string> seen;
    auto got = ForEachExportItem(db(), id, max_depth,
                                 [&seen](const TreeRecord& record, const ItemExtras& extras) {
                                   seen.push_back(record.Title + "@" +
                                                  std::to_string(extras.Depth));
                                   return Result<>{};
                                 });
    // On failure the expectation reports the error text, and the depth below falls back to -1.
    EXPECT_TRUE(got) << got.error().text;
    *deepest = got.value_or(-1);
    return seen;
  }
};

// Depth first, siblings by the address's creation time and then by number;
// an address without an item row is left out with everything below it.
TEST_F(ExportWalkTest, WritesEachItemBeforeItsSubtreeInSiblingOrder) {
  const std::string a = AddItem(you_id(), "A");
  const std::string b = AddItem(you_id(), "B");
  const std::string c = AddItem(you_id(), "C");
  AddItem(a, "A1");
  const std::string a2 = AddItem(a, "A2");
  AddItem(a2, "A2x");
  AddItem(c, "C1");
  // B and C share the older creation time and A gets the newer one, so at the top level B and C
  // come before A although A was added first; B and C tie and fall back to their numbers, so B
  // comes first.
  QueryInt("UPDATE address_space SET created_at = 1700000000 WHERE id IN ($1, $2)", {b, c});
  QueryInt("UPDATE address_space SET created_at = 1800000000 WHERE id = $1", {a});
  AddressSpaceRecord bare;
  bare.ParentId = b;
  bare.ObjectType = "tree";
  // An address under B with no item row; the item added below it must not appear in the walk.
  auto without_item = store::address_space::CreateAddress(tx(), bare);
  ASSERT_TRUE(without_item);
  AddItem(without_item->Id, "under an address without an item");

  int deepest = 0;
  EXPECT_EQ((std::vector<std::string>{"B@1", "C@1", "C1@2", "A@1", "A1@2", "A2@2", "A2x@3"}),
            Walk(you_id(), 256, &deepest));
  // The deepest item is A2x at depth 3; walking from A counts A itself as depth 1, so A2x is again
  // depth 3.
  EXPECT_EQ(3, deepest);
  EXPECT_EQ((std::vector<std::string>{"A@1", "A1@2", "A2@2", "A2x@3"}), Walk(a, 256, &deepest));
  EXPECT_EQ(3, deepest);
}

TEST_F(ExportWalkTest, StopsAtTheFirstItemDeeperThanTheLimit) {
  std::string parent = you_id();
  for (int level = 1; level <= 5; ++level) parent = AddItem(parent, "L" + std::to_string(level));
  int deepest = 0;
  EXPECT_EQ(5u, Walk(you_id(), 5, &deepest).size());
  EXPECT_EQ(5, deepest);
  // With a limit of 3 the walk writes L1 to L3, meets L4 at depth 4 and ends there, returning 4,
  // which is above the limit.
  EXPECT_EQ((std::vector<std::string>{"L1@1", "L2@2", "L3@3"}), Walk(you_id(), 3, &deepest));
  EXPECT_EQ(4, deepest);
}

TEST_F(ExportWalkTest, AnUnknownAddressIsNoRows) {
  auto got = ForEachExportItem(db(), "no-such-id", 256,
                               [](const TreeRecord&, const ItemExtras&) { return Result<>{}; });
  ASSERT_FALSE(got);
  EXPECT_TRUE(IsNoRows(got.error()));
}

}  // namespace
}  // namespace vintu::interactions::exchange
