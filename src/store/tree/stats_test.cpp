/*
 * Tests how ReadStatsPoints sorts items into its four lists by their flag bits. The items are
 * added straight through CreateNode, and one of them lies outside the tree under you. A fresh
 * database yields no points.
 */
#include "store/tree/stats.h"

#include <chrono>

#include <gtest/gtest.h>

#include "store/tree/tree.h"
#include "testutil/database_test.h"

namespace vintu::store::tree {
namespace {

using namespace std::chrono_literals;
using testutil::DatabaseTest;

class StatsTest : public DatabaseTest {
 protected:
  // An item anywhere in the table (its address row is not needed here).
  void AddItem(const std::string& id, int64_t flags, int64_t difficulty, int64_t prio,
               Duration estimate, Duration logged) {
    // The item outside gets an empty parent id, so it is not under you; the others hang directly
    // below you.
    AddressSpaceRecord a;
    a.Id = id;
    a.ParentId = id == "outside" ? "" : you_id();
    TreeRecord content;
    content.Flags = flags;
    content.Difficulty = difficulty;
    content.Prio = prio;
    content.Estimate = estimate;
    content.Logged = logged;
    auto created = CreateNode(tx(), a, content);
    ASSERT_TRUE(created) << created.error().text;
  }
};

// Bits: 1 logged, 4 prio, 8 difficulty, 16 estimate; 2, 32 and 64 belong to no list, so status
// lands nowhere, and prio only lacks the estimate bit it needs.
TEST_F(StatsTest, EachSetKeepsTheItemsWithItsFlags) {
  AddItem("diff+est", 8 | 16, 3, 9, 2h, 0s);
  AddItem("logged", 1, 4, 5, 1h, 119900ms);  // 1m59.9s: 119 whole seconds
  AddItem("prio+est", 4 | 16, 7, 2, 30min, 0s);
  AddItem("prio only", 4, 1, 1, 1h, 1h);
  AddItem("outside", 8 | 16, 5, 0, 3h, 0s);  // not under "you": still counted
  AddItem("status", 2 | 32 | 64, 6, 6, 6h, 6h);

  auto points = ReadStatsPoints(tx(), you_id());
  ASSERT_TRUE(points) << points.error().text;
  const auto* diff = &points->EstimatesVsDifficulty;
  ASSERT_EQ(2u, diff->size());
  EXPECT_EQ(3, (*diff)[0].Difficulty);
  EXPECT_EQ(Duration{2h}, (*diff)[0].Estimate);
  EXPECT_EQ(5, (*diff)[1].Difficulty);

  // Priority 2 comes back in the Difficulty field.
  const auto* prio = &points->EstimatesVsPriority;
  ASSERT_EQ(1u, prio->size());
  EXPECT_EQ(2, (*prio)[0].Difficulty);
  EXPECT_EQ(Duration{30min}, (*prio)[0].Estimate);

  // Logged or estimate bit: the estimate-only items count with logged 0.
  const auto* est_logged = &points->EstimateVsLogged;
  // h is one hour in nanoseconds, the unit Duration counts in, so 119.9 s appears as 119900000000.
  const int64_t h = Duration{1h}.count();
  EXPECT_EQ((std::vector<std::pair<int64_t, int64_t>>{
                {2 * h, 0}, {h, 119900000000}, {h / 2, 0}, {3 * h, 0}}),
            *est_logged);

  // Logged or difficulty bit.
  const auto* diff_logged = &points->DiffVsLogged;
  // diff+est, logged and outside carry bit 1 or bit 8; the logged 119.9 s is truncated to 119.
  EXPECT_EQ((std::vector<double>{3, 4, 5}), diff_logged->Difficulties);
  EXPECT_EQ((std::vector<double>{0, 119, 0}), diff_logged->LoggedSeconds);
}

TEST_F(StatsTest, AFreshDatabaseHasNoPoints) {
  // The first-run items ("(you)", "(Your Q)") have no flags.
  auto points = ReadStatsPoints(tx(), you_id());
  ASSERT_TRUE(points) << points.error().text;
  EXPECT_TRUE(points->EstimatesVsDifficulty.empty());
  EXPECT_TRUE(points->EstimatesVsPriority.empty());
  EXPECT_TRUE(points->EstimateVsLogged.empty());
  EXPECT_TRUE(points->DiffVsLogged.Difficulties.empty());
}

}  // namespace
}  // namespace vintu::store::tree
