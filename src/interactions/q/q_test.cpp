/*
 * Tests the queue operations against a database fixture. AddToQ puts entries under the queue root,
 * and ListQ lists the queued items in the order they were added, with their titles and paths.
 * RemoveFromQ deletes only entry rows and leaves the queued item in place. Queuing an id with no
 * address fails with NoRows and writes nothing.
 */
#include "interactions/q/q.h"

#include <gtest/gtest.h>

#include "testutil/database_test.h"

namespace vintu::interactions::q {
namespace {

class QueueTest : public testutil::DatabaseTest {
 protected:
  // Looks up the entry row that points at `item`; the tests queue each item once, so there is a
  // single such row.
  std::string EntryFor(const std::string& item) {
    return QueryText("SELECT id FROM address_space WHERE object_id = $1 AND object_type = 'ref'",
                     {item});
  }
};

TEST_F(QueueTest, EntriesPointAtItemsAndListInOrder) {
  std::string a = AddItem(you_id(), "A", "a");
  std::string b = AddItem(you_id(), "B");
  AddItem(a, "A child");
  // The first argument is accepted but not stored, so "tree" has no effect on the entry.
  ASSERT_TRUE(AddToQ(db(), "tree", b, ""));
  ASSERT_TRUE(AddToQ(db(), "tree", a, "a"));
  EXPECT_EQ(queue_root_id(), QueryText("SELECT parent_id FROM address_space WHERE id = $1",
                                       {EntryFor(a)}));

  std::string trace;
  auto queue = ListQ(db(), trace);
  ASSERT_TRUE(queue) << queue.error().text;
  EXPECT_EQ("(Your Q)", (*queue)->Title);
  ASSERT_EQ(2u, (*queue)->Children.size());
  // ListQ keeps insertion order rather than sorting by title, so B, queued first, comes before A.
  EXPECT_EQ("B", (*queue)->Children[0]->Title);  // queued first
  EXPECT_EQ("you/5", (*queue)->Children[0]->Path);
  EXPECT_EQ("A", (*queue)->Children[1]->Title);
  EXPECT_EQ("you/a", (*queue)->Children[1]->Path);
}

TEST_F(QueueTest, OnlyEntriesAreEverRemoved) {
  std::string a = AddItem(you_id(), "A");
  ASSERT_TRUE(AddToQ(db(), "tree", a, ""));
  // Covers a plain item, the tree root, the queue root, the queue node and an unknown id; each
  // must give false rather than an error.
  for (const std::string& not_entry : {a, you_id(), queue_root_id(), queue_node_id(),
                                       std::string("gone")}) {
    auto removed = RemoveFromQ(db(), not_entry);
    ASSERT_TRUE(removed);
    EXPECT_FALSE(*removed);
  }
  // After the refused removals the row count is unchanged, so nothing was deleted.
  EXPECT_EQ(5, QueryInt("SELECT count(*) FROM address_space"));

  auto removed = RemoveFromQ(db(), EntryFor(a));
  ASSERT_TRUE(removed);
  EXPECT_TRUE(*removed);
  EXPECT_EQ("A", QueryText("SELECT title FROM tree WHERE id = $1", {a}));  // the item stays
  // Removing the entry deletes exactly one address row.
  EXPECT_EQ(4, QueryInt("SELECT count(*) FROM address_space"));
}

TEST_F(QueueTest, AMissingItemIsNotQueued) {
  auto added = AddToQ(db(), "tree", "gone", "");
  ASSERT_FALSE(added);
  EXPECT_TRUE(IsNoRows(added.error()));
  // The failed add leaves the row count unchanged.
  EXPECT_EQ(3, QueryInt("SELECT count(*) FROM address_space"));
}

}  // namespace
}  // namespace vintu::interactions::q
