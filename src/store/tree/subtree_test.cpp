/*
 * Checks LoadSubtree against the separate calls FindChildrenUntil, ListNodes and
 * intervals::ListRunning on one small tree, for both sort orders and depths 0, 1, 2 and 10. The
 * setup gives the tree siblings that share a creation time, an id with two item rows, a described
 * item, one running timer and one stopped timer. A second test checks that an unknown root gives
 * no addresses and no records.
 */
#include "store/tree/subtree.h"

#include <map>

#include <gtest/gtest.h>

#include "store/address_space/address_space.h"
#include "store/address_space/queries.h"
#include "store/intervals/intervals.h"
#include "store/tree/tree.h"
#include "testutil/database_test.h"

namespace vintu::store::tree {
namespace {

// LoadSubtree gives what the three statements it replaces give: the walk of
// FindChildrenUntil in its order, the item rows of ListNodes (the newest row
// of an id stored twice) and the timers of ListRunning.
class SubtreeTest : public testutil::DatabaseTest {};

TEST_F(SubtreeTest,
       GivesTheWalkTheItemRowsAndTheTimersOfTheSeparateStatements) {
  // A and B sit under the root, A1 and A2 under A, and A1x under A1, so each depth tried cuts the
  // walk at a different level.
  const std::string a = AddItem(you_id(), "A");
  const std::string b = AddItem(you_id(), "B");
  const std::string a1 = AddItem(a, "A1");
  const std::string a2 = AddItem(a, "A2");
  AddItem(a1, "A1x");
  // Siblings created in the same second are ordered by number.
  QueryInt("UPDATE address_space SET created_at = 1700000000 WHERE id IN ($1, "
           "$2, $3)",
           {a, b, a2});
  // Records are compared as "title|description", so this description must come through the join on
  // descs.
  ASSERT_TRUE(UpdateDesc(tx(), a1, "described"));
  // An id stored twice: the newer row is the item.
  auto a2_address = address_space::GetAddress(tx(), a2);
  ASSERT_TRUE(a2_address);
  TreeRecord newer;
  newer.Title = "A2 newer";
  // A second item row for a2, inserted after the first, so a2 now has two rows in tree.
  ASSERT_TRUE(CreateNode(tx(), *a2_address, newer));
  // a1's timer stays open and b's is closed, so only a1 should appear among the running timers.
  ASSERT_TRUE(intervals::SetOpeningInterval(tx(), a1));
  ASSERT_TRUE(intervals::SetOpeningInterval(tx(), b));
  ASSERT_TRUE(intervals::SetClosingInterval(tx(), b));

  for (bool desc : {false, true}) {
    for (int64_t depth : {0, 1, 2, 10}) {
      SCOPED_TRACE(testing::Message() << "desc " << desc << " depth " << depth);
      auto subtree = LoadSubtree(tx(), you_id(), depth, desc);
      ASSERT_TRUE(subtree) << subtree.error().text;
      auto walk = address_space::FindChildrenUntil(tx(), you_id(), depth, desc);
      ASSERT_TRUE(walk);
      std::vector<std::string> ids;
      for (const AddressSpaceRecord &address : *walk)
        ids.push_back(address.Id);
      std::vector<std::string> loaded;
      for (const AddressSpaceRecord &address : subtree->Addresses)
        loaded.push_back(address.Id);
      EXPECT_EQ(ids, loaded);

      auto records = ListNodes(tx(), ids);
      ASSERT_TRUE(records);
      // Keyed by id, so the comparison ignores row order; for an id that ListNodes returns twice,
      // the entry kept is the one read last.
      std::map<std::string, std::string>
          expected; // id to title and description
      for (const TreeRecord &r : *records)
        expected[r.Id] = r.Title + "|" + r.Desc;
      std::map<std::string, std::string> got;
      for (const TreeRecord &r : subtree->Records)
        got[r.Id] = r.Title + "|" + r.Desc;
      EXPECT_EQ(expected, got);

      auto running = intervals::ListRunning(tx(), ids);
      ASSERT_TRUE(running);
      std::map<std::string, Time> started;
      for (const auto &timer : *running)
        started[timer.Id] = timer.OpeningInterval;
      // Running is unordered, so it is copied into a sorted map before being compared with the
      // expected timers.
      const std::map<std::string, Time> loaded_timers(subtree->Running.begin(),
                                                      subtree->Running.end());
      EXPECT_EQ(started, loaded_timers);
    }
  }
  // Checks two outcomes directly rather than by comparison: a2's title comes from its newer row,
  // and a1's timer is present.
  auto whole = LoadSubtree(tx(), you_id(), 10, false);
  ASSERT_TRUE(whole);
  std::map<std::string, std::string> titles;
  for (const TreeRecord &r : whole->Records)
    titles[r.Id] = r.Title;
  EXPECT_EQ("A2 newer", titles[a2]);
  EXPECT_EQ(1u, whole->Running.count(a1));
}

TEST_F(SubtreeTest, AnUnknownRootGivesNothing) {
  auto subtree = LoadSubtree(tx(), "no-such-id", 10, false);
  ASSERT_TRUE(subtree);
  EXPECT_TRUE(subtree->Addresses.empty());
  EXPECT_TRUE(subtree->Records.empty());
}

} // namespace
} // namespace vintu::store::tree
