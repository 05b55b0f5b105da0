// End-to-end: del, cp, mv, clear, agg and show-agg.
#include <gtest/gtest.h>

#include "testutil/run_vintu.h"

namespace vintu {
namespace {

using testutil::Scratch;

// The table name is pasted directly into the SQL, so it must be a plain table name written in the
// test itself.
std::string Count(const Scratch& s, const std::string& table) {
  return s.Query("SELECT count(*) FROM " + table);
}

// you ─ proj(4) ─ a(5) ─ a1(6)
//               └ b(7)
void BuildProject(const Scratch& s) {
  ASSERT_EQ(0, s.Run({"add", "-t", "Project", "-a", "proj", "--open-interval=false"}).status);
  // Relative addresses such as proj and proj/a name the parent that each new item is added under.
  ASSERT_EQ(0, s.Run({"add", "-t", "A", "-a", "a", "-l", "1h", "-e", "2h", "-d", "3", "proj",
                      "--open-interval=false"})
                   .status);
  ASSERT_EQ(0, s.Run({"add", "-t", "A1", "-e", "30m", "proj/a", "--open-interval=false"}).status);
  ASSERT_EQ(0, s.Run({"add", "-t", "B", "-l", "2h", "proj", "--open-interval=false"}).status);
}

TEST(E2EStructure, ArgumentCountsAreChecked) {
  Scratch s;
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"cp", "x"}, {"mv"}, {"agg"}, {"agg", "a", "b", "c"}}) {
    // Too few or too many arguments print the same message on standard output with status 1.
    auto run = s.Run(args);
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("Missing args.\n", run.out);
  }
}

TEST(E2EStructure, RecursiveCopyReproducesTheSubtreeWithNewIdsAndNumbers) {
  Scratch s;
  BuildProject(s);
  ASSERT_EQ(0, s.Run({"cp", "-R", "proj", "proj/a"}).status);
  // proj's subtree (4 items) copied as it was, under a.
  EXPECT_EQ("10", Count(s, "tree"));
  EXPECT_EQ("2", s.Query("SELECT count(*) FROM tree WHERE title = 'A1'"));
  // The copied proj is the address with alias proj whose parent is a, numeric id 5.
  std::string copy = s.Query(
      "SELECT id FROM address_space WHERE alias = 'proj' AND parent_id = "
      "(SELECT id FROM address_space WHERE numeric_id = 5)");
  ASSERT_FALSE(copy.empty());
  // Its two children are the copies of a and b.
  EXPECT_EQ("2", s.Query("SELECT count(*) FROM address_space WHERE parent_id = $1", {copy}));
  // 7200000000000 nanoseconds is 2h, the estimate that the copy of a carried over.
  EXPECT_EQ("7200000000000",
            s.Query("SELECT estimate FROM tree t JOIN address_space a ON a.id = t.id "
                    "WHERE a.parent_id = $1 AND a.alias = 'a'", {copy}));
  // In no row do tree and address_space disagree about the parent.
  EXPECT_EQ("0", s.Query("SELECT count(*) FROM address_space a JOIN tree t ON a.id = t.id "
                         "WHERE a.parent_id != t.parent_id"));
}

TEST(E2EStructure, SimpleCopyTakesOnlyTheItem) {
  Scratch s;
  BuildProject(s);
  ASSERT_EQ(0, s.Run({"cp", "proj/a", "."}).status);
  // Without -R only a is copied: 6 + 1 = 7 rows.
  EXPECT_EQ("7", Count(s, "tree"));
  EXPECT_EQ("2", s.Query("SELECT count(*) FROM address_space WHERE alias = 'a'"));
}

TEST(E2EStructure, MoveCarriesTheSubtreeAndRefusesCycles) {
  Scratch s;
  BuildProject(s);
  // proj/7 is B, addressed by its numeric id.
  ASSERT_EQ(0, s.Run({"mv", "proj/a", "proj/7"}).status);
  ASSERT_EQ(0, s.Run({"go", "proj/7/a/6"}).status);
  EXPECT_EQ("vintu://you/proj/7/a/6\n", s.Run({"pwd"}).out);

  auto onto_self = s.Run({"mv", "//you/proj", "//you/proj"});
  EXPECT_EQ("Source address is equal to destination address, no-op.\n", onto_self.out);
  auto into_descendant = s.Run({"mv", "//you/proj", "//you/proj/7/a"});
  EXPECT_EQ("Cannot move subtree: cannot move an item under its own descendant\n",
            into_descendant.out);
  // Both refusals are printed on standard output and leave the cursor where the earlier go put it.
  EXPECT_EQ("vintu://you/proj/7/a/6\n", s.Run({"pwd"}).out);
}

TEST(E2EStructure, DeleteKeepsOrDropsChildrenAndMovesTheCursor) {
  Scratch s;
  BuildProject(s);
  ASSERT_EQ(0, s.Run({"go", "proj/a"}).status);
  // a has a later sibling (7): its child moves up and the cursor follows the next address.
  ASSERT_EQ(0, s.Run({"del"}).status);
  EXPECT_EQ("5", Count(s, "tree"));
  EXPECT_EQ("vintu://you/proj/7\n", s.Run({"pwd"}).out);
  EXPECT_EQ("2", s.Query("SELECT count(*) FROM address_space WHERE parent_id = "
                         "(SELECT id FROM address_space WHERE alias = 'proj')"));

  ASSERT_EQ(0, s.Run({"go", "//you"}).status);
  ASSERT_EQ(0, s.Run({"del", "-R", "proj"}).status);
  // -R removes proj, A1 and B together, which leaves the 2 tree rows and 3 addresses of a fresh
  // scratch.
  EXPECT_EQ("2", Count(s, "tree"));
  EXPECT_EQ("3", Count(s, "address_space"));
  EXPECT_EQ("vintu://you\n", s.Run({"pwd"}).out);
}

TEST(E2EStructure, ClearAggAndShowAgg) {
  Scratch s;
  BuildProject(s);
  auto log = s.Run({"agg", "proj", "log"});
  // 3h is A's 1h plus B's 2h; the project's own logged time plays no part.
  EXPECT_EQ("3h0m0s\n", log.out);
  EXPECT_EQ("", s.Run({"agg", "proj", "est"}).out);
  // B has no children, so its aggregate is 0s even though B logged 2h itself.
  EXPECT_EQ("0s\n", s.Run({"agg", "proj/7", "log"}).out);

  // agg without a field stores the aggregate on the item: 10800000000000 nanoseconds is 3h.
  EXPECT_EQ("Stats updated with aggregate.\n", s.Run({"agg", "proj"}).out);
  EXPECT_EQ("10800000000000", s.Query("SELECT logged FROM tree WHERE title = 'Project'"));
  EXPECT_EQ("25", s.Query("SELECT flags FROM tree WHERE title = 'Project'"));

  // show-agg toggles the stored flags, so two runs restore the earlier value.
  EXPECT_EQ("Toggled agg flag.\n", s.Run({"show-agg", "proj"}).out);
  EXPECT_EQ("89", s.Query("SELECT flags FROM tree WHERE title = 'Project'"));
  EXPECT_EQ("Toggled agg flag.\n", s.Run({"show-agg", "proj"}).out);
  EXPECT_EQ("25", s.Query("SELECT flags FROM tree WHERE title = 'Project'"));

  ASSERT_EQ(0, s.Run({"update", "proj", "--tag", "keep"}).status);
  EXPECT_EQ("", s.Run({"clear", "proj"}).out);
  // clear resets flags and logged to 0 but keeps the tag.
  EXPECT_EQ("0|0|keep", s.Query("SELECT flags || '|' || logged || '|' || tag FROM tree "
                                "WHERE title = 'Project'"));
}

TEST(E2EStructure, MessagesForUnresolvedAddresses) {
  Scratch s;
  EXPECT_EQ("Failed to parse address given: sql: no rows in result set\n",
            s.Run({"del", "nope"}).out);
  EXPECT_EQ("Failed to parse address given: sql: no rows in result set\n",
            s.Run({"show-agg", "nope"}).out);
  EXPECT_EQ("Failed to parse address given: sql: no rows in result set\n",
            s.Run({"cp", "nope", "."}).out);
  // None of the failed commands added an address.
  EXPECT_EQ("3", Count(s, "address_space"));
}

}  // namespace
}  // namespace vintu
