#include "interactions/node/subtree_load.h"

#include <map>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "store/address_space/address_space.h"
#include "store/intervals/intervals.h"
#include "store/tree/tree.h"
#include "testutil/database_test.h"

namespace vintu::interactions::node {
namespace {

namespace tree = store::tree;

// Every field of a record, for comparing two reads of the same rows.
std::string describe(const TreeRecord& r) {
  return fmt::format("{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}|{}", r.ParentId, r.NumericId,
                     r.Alias, r.Title, r.Desc, static_cast<int>(r.Status), r.Logged.count(),
                     r.Prio, r.Difficulty, r.Estimate.count(), r.Tag, r.Message, r.Flags,
                     r.TimeOpened.time_since_epoch().count(),
                     r.TimeClosed.time_since_epoch().count(),
                     r.CreatedAt.time_since_epoch().count(),
                     r.UpdatedAt.time_since_epoch().count());
}

class SubtreeLoadTest : public testutil::DatabaseTest {
 protected:
  void ExpectSameAsTheWalk(const std::string& root, int64_t depth, bool desc) {
    SCOPED_TRACE(testing::Message() << "root " << root << " depth " << depth << " desc " << desc);
    auto walked = tree::LoadSubtree(tx(), root, depth, desc);
    auto scanned = ScanSubtree(tx(), root, depth, desc);
    ASSERT_TRUE(walked) << walked.error().text;
    ASSERT_TRUE(scanned) << scanned.error().text;
    auto ids = [](const tree::Subtree& s) {
      std::vector<std::string> out;
      for (const AddressSpaceRecord& a : s.Addresses) {
        out.push_back(fmt::format("{}|{}|{}|{}", a.Id, a.ParentId, a.NumericId,
                                  a.CreatedAt.time_since_epoch().count()));
      }
      return out;
    };
    EXPECT_EQ(ids(*walked), ids(*scanned));
    auto records = [](const tree::Subtree& s) {
      std::map<std::string, std::string> out;
      for (const TreeRecord& r : s.Records) out[r.Id] = describe(r);
      return out;
    };
    EXPECT_EQ(records(*walked), records(*scanned));
    using Timers = std::map<std::string, Time>;
    EXPECT_EQ(Timers(walked->Running.begin(), walked->Running.end()),
              Timers(scanned->Running.begin(), scanned->Running.end()));
  }
};

TEST_F(SubtreeLoadTest, ScanningGivesWhatTheWalkGives) {
  const std::string a = AddItem(you_id(), "A", "alpha");
  const std::string b = AddItem(you_id(), "B");
  const std::string a1 = AddItem(a, "A1");
  const std::string a2 = AddItem(a, "A2");
  const std::string leaf = AddItem(a1, "A1x");
  // Siblings created in the same second are ordered by number.
  QueryInt("UPDATE address_space SET created_at = 1700000000 WHERE id IN ($1, $2, $3)",
           {a, b, a2});
  ASSERT_TRUE(tree::UpdateDesc(tx(), a1, "described"));
  // An id stored twice: the newer row is the item.
  auto a2_address = store::address_space::GetAddress(tx(), a2);
  ASSERT_TRUE(a2_address);
  TreeRecord newer;
  newer.Title = "A2 newer";
  ASSERT_TRUE(tree::CreateNode(tx(), *a2_address, newer));
  ASSERT_TRUE(store::intervals::SetOpeningInterval(tx(), a1));
  ASSERT_TRUE(store::intervals::SetOpeningInterval(tx(), b));
  ASSERT_TRUE(store::intervals::SetClosingInterval(tx(), b));
  // An address without an item row.
  QueryInt("DELETE FROM tree WHERE id = $1", {leaf});

  for (const std::string& root : {you_id(), a, a1, leaf, std::string("no-such-id")}) {
    for (int64_t depth : {0, 1, 2, 10}) {
      for (bool desc : {false, true}) ExpectSameAsTheWalk(root, depth, desc);
    }
  }
  // A parent link that leads back to the root ends the walk there.
  QueryInt("UPDATE address_space SET parent_id = $1 WHERE id = $2", {a1, a});
  ExpectSameAsTheWalk(a, 10, false);
  ExpectSameAsTheWalk(a1, 10, true);
}

TEST(WorthScanning, WhenTheSubtreeLooksLargerThanHalfTheAddresses) {
  struct Case {
    tree::SubtreeEstimate Estimate;
    int64_t Depth;
    bool Scan;
  };
  const Case cases[] = {
      // Fan-out 50: two levels are more than half of 5,000 addresses, not of
      // 10,000; three levels are more than half of 100,000.
      {{50, 8, 400, 5000}, 2, true},
      {{50, 8, 400, 10000}, 2, false},
      {{50, 8, 400, 100000}, 3, true},
      // Only the root, whatever the tree holds.
      {{50, 8, 400, 10000}, 0, false},
      // Many children without children of their own.
      {{6000, 8, 0, 10000}, 10, true},
      {{50, 8, 0, 10000}, 10, false},
      // Each level twice the one above: 2,047 addresses in ten levels.
      {{2, 2, 4, 100000}, 10, false},
      {{2, 2, 4, 100000}, 16, true},
      // The sample stands for every child: one in eight with 4,000 children.
      {{8, 8, 4000, 10000}, 2, false},
      {{16, 8, 4000, 10000}, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Estimate.Children << " " << c.Estimate.Sampled << " "
                                    << c.Estimate.SampledGrandchildren << " "
                                    << c.Estimate.HighestNumber << " depth " << c.Depth);
    EXPECT_EQ(c.Scan, tree::WorthScanning(c.Estimate, c.Depth));
  }
}

}  // namespace
}  // namespace vintu::interactions::node
