/*
 * Checks the item operations against a database prepared by DatabaseTest, each test starting from
 * the tree drawn below. Results are read back with direct SQL: row counts, parents, the cursor and
 * timer rows. Triggers that raise 'refused' make a chosen write fail, so an all-or-nothing
 * operation shows as counts and values left as they were.
 */
#include "interactions/node/node.h"

#include <chrono>

#include <gtest/gtest.h>

#include "store/address_space/address_space.h"
#include "testutil/database_test.h"

namespace vintu::interactions::node {
namespace {

using namespace std::chrono_literals;

// you ─ P ─ A ─ A1
//         └ B
class NodeTest : public testutil::DatabaseTest {
 protected:
  // After this, address_space holds 7 rows and tree 6: the four items plus the rows present before
  // SetUp (three addresses, two items).
  void SetUp() override {
    DatabaseTest::SetUp();
    p_ = AddItem(you_id(), "P", "p");
    a_ = AddItem(p_, "A", "a");
    a1_ = AddItem(a_, "A1");
    b_ = AddItem(p_, "B");
  }

  int64_t Count(const char* table) {
    return QueryInt(std::string("SELECT count(*) FROM ") + table);
  }
  std::string ParentOf(const std::string& id) {
    return QueryText("SELECT parent_id FROM address_space WHERE id = $1", {id});
  }
  std::string Cursor() { return QueryText("SELECT cursor FROM cursors"); }
  // Makes every later write to `table` fail with "refused".
  void Refuse(const char* table, const char* op = "INSERT") {
    // The trigger is named after the table alone, so a second Refuse on the same table, even for
    // another op, would clash with the first; RAISE(ABORT) makes the write fail with the text
    // 'refused', which the tests compare with the error text.
    QueryText(std::string("CREATE TRIGGER refuse_") + table + " BEFORE " + op + " ON " + table +
              " BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }

  std::string p_, a_, a1_, b_;
  std::string trace_;  // the copies' trace lines
};

TEST_F(NodeTest, RecursiveCopyIntoItsOwnSubtreeCopiesItAsItWas) {
  ASSERT_TRUE(CopyTree(db(), p_, a1_, true, trace_));
  EXPECT_EQ(11, Count("address_space"));  // 3 first-run rows, 4 items and their 4 copies
  EXPECT_EQ(2, QueryInt("SELECT count(*) FROM tree WHERE title = 'A1'"));
  std::string copy = QueryText("SELECT id FROM address_space WHERE parent_id = $1", {a1_});
  EXPECT_EQ("p", QueryText("SELECT alias FROM address_space WHERE id = $1", {copy}));
  EXPECT_EQ(2, QueryInt("SELECT count(*) FROM address_space WHERE parent_id = $1", {copy}));
  EXPECT_EQ(0, QueryInt("SELECT count(*) FROM address_space a JOIN tree t ON a.id = t.id "
                        "WHERE a.parent_id IS NOT t.parent_id"));
}

TEST_F(NodeTest, CopiesAreAllOrNothing) {
  // The third insert fails: nothing of the copy stays.
  QueryText(
      "CREATE TRIGGER third BEFORE INSERT ON tree WHEN (SELECT count(*) FROM tree) >= 8 "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // Tree holds 6 rows, so the first two copies go in (7, then 8) and the third insert sees 8 and
  // is refused; the counts below show that both inserted copies were undone as well.
  auto failed = CopyTree(db(), p_, you_id(), true, trace_);
  ASSERT_FALSE(failed);
  EXPECT_EQ("refused", failed.error().text);
  EXPECT_EQ(7, Count("address_space"));
  EXPECT_EQ(6, Count("tree"));

  // A missing source and a missing target, each in both modes, fail with NoRows and add no row, as
  // the count after the loop shows.
  for (auto [source, target] : {std::pair<std::string, std::string>{"gone", p_}, {p_, "gone"}}) {
    for (bool recursive : {false, true}) {
      auto missing = CopyTree(db(), source, target, recursive, trace_);
      ASSERT_FALSE(missing);
      EXPECT_TRUE(IsNoRows(missing.error()));
    }
  }
  EXPECT_EQ(7, Count("address_space"));
}

TEST_F(NodeTest, MoveRefusesCyclesAndMissingAddresses) {
  auto self = Move(db(), a_, a_);
  ASSERT_FALSE(self);
  EXPECT_EQ("cannot move an item under itself", self.error().text);
  // A is P's child and A1 its grandchild: a descendant at either depth is refused.
  for (const std::string& below : {a_, a1_}) {
    auto cycle = Move(db(), p_, below);
    ASSERT_FALSE(cycle);
    EXPECT_EQ("cannot move an item under its own descendant", cycle.error().text);
  }
  for (auto [src, dest] : {std::pair<std::string, std::string>{"gone", p_}, {a_, "gone"}}) {
    auto missing = Move(db(), src, dest);
    ASSERT_FALSE(missing);
    EXPECT_TRUE(IsNoRows(missing.error()));
  }
  // None of the refused moves changed A's parent.
  EXPECT_EQ(p_, ParentOf(a_));

  ASSERT_TRUE(Move(db(), a_, b_));  // A's subtree follows it
  EXPECT_EQ(b_, ParentOf(a_));
  // The item row's parent follows the address row's, so both tables were updated.
  EXPECT_EQ(b_, QueryText("SELECT parent_id FROM tree WHERE id = $1", {a_}));
  EXPECT_EQ(a_, ParentOf(a1_));
  // After the move the chain is P ─ B ─ A ─ A1, so putting B under A1 would close a cycle.
  auto back = Move(db(), b_, a1_);  // B now lies above A1
  ASSERT_FALSE(back);
}

TEST_F(NodeTest, DeleteMovesTheCursorInTheSameTransaction) {
  // The cursor starts on A, the very item about to be deleted.
  ASSERT_TRUE(store::address_space::UpdateCursor(tx(), a_, store::address_space::kUserCursor));
  // Non-recursive: A's child moves up to P, the cursor goes to the next address (B).
  auto next = DeleteNode(db(), a_, a_, false, trace_);
  ASSERT_TRUE(next && *next);
  EXPECT_EQ(b_, (*next)->Id);
  EXPECT_EQ(b_, Cursor());
  // A1, A's only child, was handed to P.
  EXPECT_EQ(p_, ParentOf(a1_));
  // A's item row went with its address, so the query finds no id.
  EXPECT_EQ("", QueryText("SELECT id FROM tree WHERE id = $1", {a_}));

  // Recursive, above the cursor: P and everything below go, the cursor goes to P's previous.
  auto previous = DeleteNode(db(), a1_, p_, true, trace_);
  ASSERT_TRUE(previous && *previous);
  EXPECT_EQ(you_id(), (*previous)->Id);
  EXPECT_EQ(you_id(), Cursor());
  // Seven rows minus A, then minus P, A1 and B, leave the three first-run addresses; tree goes
  // from 6 to 2 the same way.
  EXPECT_EQ(3, Count("address_space"));
  EXPECT_EQ(2, Count("tree"));

  // The first top-level namespace is never deleted; a missing address deletes nothing.
  auto kept = DeleteNode(db(), you_id(), you_id(), true, trace_);
  ASSERT_TRUE(kept && *kept);
  EXPECT_EQ(you_id(), (*kept)->Id);
  auto none = DeleteNode(db(), you_id(), "gone", false, trace_);
  ASSERT_TRUE(none);
  // An id that names nothing gives an empty optional, not an error.
  EXPECT_FALSE(*none);
  EXPECT_EQ(3, Count("address_space"));
}

TEST_F(NodeTest, AFailedDeleteChangesNothing) {
  // The cursor update is refused; the deletes sharing its transaction are undone with it, as the
  // unchanged counts and cursor show.
  Refuse("cursors", "UPDATE");
  auto failed = DeleteNode(db(), you_id(), p_, true, trace_);
  ASSERT_FALSE(failed);
  EXPECT_EQ("refused", failed.error().text);
  EXPECT_EQ(7, Count("address_space"));
  EXPECT_EQ(6, Count("tree"));
  EXPECT_EQ(you_id(), Cursor());
}

TEST_F(NodeTest, ChangeItemTimersKeepEveryTrackedSecond) {
  // A timer running for an hour is restarted: its hour is logged first.
  ASSERT_TRUE(store::address_space::UpdateCursor(tx(), a_, store::address_space::kUserCursor));
  // A running timer for A, opened 3600 seconds ago.
  QueryText("INSERT INTO intervals (id, opening_interval, closing_interval) "
            "VALUES ($1, unixepoch() - 3600, -62135596800)",
            {a_});
  ItemChange restart;
  restart.open_timer = true;
  restart.log = 1min;
  ASSERT_TRUE(ChangeItem(db(), a_, restart));
  int64_t logged = QueryInt("SELECT logged FROM tree WHERE id = $1", {a_});
  // 60 minutes from the closed timer plus the 1 minute of `log`; the 5 s margin covers the clock
  // moving while the test runs.
  EXPECT_GE(logged, std::chrono::nanoseconds(61min).count());
  EXPECT_LT(logged, std::chrono::nanoseconds(61min + 5s).count());
  EXPECT_EQ(1, QueryInt("SELECT flags FROM tree WHERE id = $1", {a_}));
  // The reopened timer started within the last 5 seconds.
  EXPECT_EQ(1, QueryInt("SELECT opening_interval >= unixepoch() - 5 FROM intervals WHERE id = $1",
                        {a_}));

  // Closing an idle timer fails at that step and writes nothing.
  ItemChange close;
  close.close_timer = true;
  close.fields.Title = "Changed";
  // An empty change succeeds and leaves B with no running timer, so the close below finds none.
  ASSERT_TRUE(ChangeItem(db(), b_, ItemChange{}));
  auto idle = ChangeItem(db(), b_, close);
  ASSERT_FALSE(idle);
  EXPECT_EQ(ChangeFailure::Step::kCloseTimer, idle.error().step);
  EXPECT_EQ("no opening interval", idle.error().error.text);
  // The title change would come after the failed close step, and nothing of the change is stored.
  EXPECT_EQ("B", QueryText("SELECT title FROM tree WHERE id = $1", {b_}));
}

TEST_F(NodeTest, ChangeItemIsAllOrNothing) {
  QueryText(
      "CREATE TRIGGER refuse_desc BEFORE INSERT ON descs WHEN NEW.\"desc\" = 'bad' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  ItemChange change;
  change.fields.Title = "Renamed";
  change.fields.Alias = "renamed";
  change.open_timer = true;
  change.desc = "bad";
  // The description is the last step, so the title, alias and timer written before it must all be
  // undone.
  auto failed = ChangeItem(db(), b_, change);
  ASSERT_FALSE(failed);
  EXPECT_EQ(ChangeFailure::Step::kDesc, failed.error().step);
  EXPECT_EQ("B", QueryText("SELECT title FROM tree WHERE id = $1", {b_}));
  // B was created without an alias.
  EXPECT_EQ("", QueryText("SELECT alias FROM address_space WHERE id = $1", {b_}));
  EXPECT_EQ(0, QueryInt("SELECT count(*) FROM intervals WHERE id = $1", {b_}));

  change.desc = "good";
  ASSERT_TRUE(ChangeItem(db(), b_, change));
  // A non-empty alias renames both the address row and the item row.
  EXPECT_EQ("renamed|renamed|good",
            QueryText("SELECT a.alias || '|' || t.alias || '|' || d.\"desc\" FROM tree t JOIN descs d "
                      "ON d.id = t.id JOIN "
                      "address_space a ON a.id = t.id WHERE t.id = $1",
                      {b_}));
}

TEST_F(NodeTest, ATimerThatCannotStartKeepsTheNewItem) {
  // Every insert into intervals fails, so no timer can start.
  Refuse("intervals");
  TreeRecord item;
  item.Title = "New";
  auto id = CreateItem(db(), item, p_, true);
  ASSERT_TRUE(id) << id.error().text;
  EXPECT_EQ(*id, IdOf("New"));
  EXPECT_EQ(0, Count("intervals"));

  auto orphan = CreateItem(db(), item, "gone", false);
  ASSERT_FALSE(orphan);
  EXPECT_TRUE(IsNoRows(orphan.error()));
  // Seven rows plus only the New item: the orphan wrote nothing.
  EXPECT_EQ(8, Count("address_space"));
}

TEST_F(NodeTest, LoadTreeLinksTheViewAroundTheCursor) {
  std::string trace;
  auto tree = LoadTree(db(), a_, 1, 5, false, trace);
  ASSERT_TRUE(tree);
  EXPECT_EQ("P", (*tree)->Title);  // one ancestor above A
  // P carries only A, the path down to the cursor, and not its other child B.
  ASSERT_EQ(1u, (*tree)->Children.size());
  const Tree& a = *(*tree)->Children[0];
  EXPECT_EQ("A", a.Title);
  ASSERT_EQ(1u, a.Children.size());
  EXPECT_EQ("A1", a.Children[0]->Title);
  // Each child links back to the node that holds it.
  EXPECT_EQ(&a, a.Children[0]->Parent);
}

}  // namespace
}  // namespace vintu::interactions::node
