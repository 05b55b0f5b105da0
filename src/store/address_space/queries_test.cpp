/*
 * Tests the recursive address-space queries against a database fixture that supplies the
 * transaction and the first-run namespaces (you_id, queue_root_id, queue_node_id). Each test
 * builds a small tree with Add, which can overwrite the creation second so that ordering by time
 * does not depend on insertion order, and then compares id lists. IdsOf and IdOf flatten results
 * so that a failure or an absent neighbour shows up inside the compared values. Relink writes
 * parent links directly, which lets the tests check that unbounded walks end on cyclic links.
 */
#include "store/address_space/queries.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "store/address_space/address_space.h"
#include "testutil/database_test.h"

namespace vintu::store::address_space {
namespace {

using testutil::DatabaseTest;

class QueriesTest : public DatabaseTest {
 protected:
  // A new "tree" address under `parent`; `created_at` replaces the creation
  // second when given, since a test creates all its rows within one second.
  std::string Add(const std::string& parent, const std::string& alias = "",
                  int64_t created_at = 0) {
    AddressSpaceRecord a;
    a.ParentId = parent;
    a.ObjectType = "tree";
    a.Alias = alias;
    auto created = CreateAddress(tx(), a);
    EXPECT_TRUE(created) << created.error().text;
    // On failure it returns an empty id, so the test records the failed expectation and carries
    // on.
    if (!created) return "";
    // Zero means keep the real second, so a test cannot pin a row to second 0 through this
    // parameter.
    if (created_at != 0) {
      // Overwriting after creation fixes sibling order regardless of the order the rows were
      // inserted.
      QueryText("UPDATE address_space SET created_at = $1 WHERE id = $2",
                {std::to_string(created_at), created->Id});
    }
    return created->Id;
  }

  int64_t Number(const std::string& id) {
    return QueryInt("SELECT numeric_id FROM address_space WHERE id = $1", {id});
  }

  // Points the parent link of `id` at `parent`, as corrupted data might.
  void Relink(const std::string& id, const std::string& parent) {
    QueryText("UPDATE address_space SET parent_id = $1 WHERE id = $2", {parent, id});
  }

  std::vector<std::string> IdsOf(const Result<std::vector<AddressSpaceRecord>>& rows) {
    std::vector<std::string> ids;
    // A failed query becomes a one-element list holding the error text, so EXPECT_EQ prints the
    // error instead of just a mismatch.
    if (!rows) return {"error: " + rows.error().text};
    for (const AddressSpaceRecord& r : *rows) ids.push_back(r.Id);
    return ids;
  }

  // "none" marks an absent neighbour, so expectations can compare plain strings.
  std::string IdOf(const std::optional<ThinAddress>& a) { return a ? a->Id : "none"; }
};

using Ids = std::vector<std::string>;

TEST_F(QueriesTest, FreshNamespaceHasNoParentsAndNoChildren) {
  EXPECT_EQ(Ids{you_id()}, IdsOf(FindChildrenUntil(tx(), you_id(), 5, false)));
  EXPECT_EQ(Ids{you_id()}, IdsOf(FindAllChildren(tx(), you_id())));
  EXPECT_EQ(Ids{}, IdsOf(FindParentsUntil(tx(), you_id(), 5)));
}

TEST_F(QueriesTest, FindChildrenUntilOrdersByLevelThenCreationTime) {
  std::string p = Add(you_id(), "p");
  // Inserted as late, early, mid, so the expected order proves sorting by created_at and not by
  // insertion or number.
  std::string late = Add(p, "", 300);
  std::string early = Add(p, "", 100);
  std::string mid = Add(p, "", 200);
  // Level 2 sorts by its own times across parents: under_late (50) comes before under_early (60)
  // although its parent comes last at level 1.
  std::string under_late = Add(late, "", 50);  // level 2 comes after level 1
  std::string under_early = Add(early, "", 60);

  EXPECT_EQ((Ids{p, early, mid, late, under_late, under_early}),
            IdsOf(FindChildrenUntil(tx(), p, 2, false)));
  // Descending reverses the order inside each level, but p still comes first and level 1 still
  // comes before level 2.
  EXPECT_EQ((Ids{p, late, mid, early, under_early, under_late}),
            IdsOf(FindChildrenUntil(tx(), p, 2, true)));
  EXPECT_EQ((Ids{p, early, mid, late}), IdsOf(FindChildrenUntil(tx(), p, 1, false)));
  EXPECT_EQ(Ids{p}, IdsOf(FindChildrenUntil(tx(), p, 0, false)));
  EXPECT_EQ(Ids{p}, IdsOf(FindChildrenUntil(tx(), p, -1, true)));
  EXPECT_EQ(Ids{}, IdsOf(FindChildrenUntil(tx(), "no-such-id", 3, false)));
  EXPECT_EQ((Ids{p, early, mid, late, under_late, under_early}), IdsOf(FindAllChildren(tx(), p)));
}

TEST_F(QueriesTest, SameSecondSiblingsAreOrderedByNumber) {
  std::string p = Add(you_id(), "p");
  // All three share second 100, so numbers assigned in creation order (a, b, c) decide.
  std::string a = Add(p, "", 100);
  std::string b = Add(p, "", 100);
  std::string c = Add(p, "", 100);
  EXPECT_EQ((Ids{p, a, b, c}), IdsOf(FindChildrenUntil(tx(), p, 1, false)));
  EXPECT_EQ((Ids{p, c, b, a}), IdsOf(FindChildrenUntil(tx(), p, 1, true)));
  EXPECT_EQ((Ids{p, a, b, c}), IdsOf(FindAllChildren(tx(), p)));

  auto neighbours = GetPreviousAndNext(tx(), b);
  ASSERT_TRUE(neighbours) << neighbours.error().text;
  EXPECT_EQ(a, IdOf(neighbours->previous));
  EXPECT_EQ(c, IdOf(neighbours->next));
}

TEST_F(QueriesTest, FindParentsUntilListsAncestorsFarthestFirst) {
  std::string a = Add(you_id(), "a");
  std::string b = Add(a, "b");
  std::string c = Add(b, "c");
  std::string d = Add(c, "d");
  // From d, depth 2 reaches c (1 up) and b (2 up), listed farthest first.
  EXPECT_EQ((Ids{b, c}), IdsOf(FindParentsUntil(tx(), d, 2)));
  EXPECT_EQ(Ids{c}, IdsOf(FindParentsUntil(tx(), d, 1)));
  // A depth beyond the tree stops at the namespace, which has no parent.
  EXPECT_EQ((Ids{you_id(), a, b, c}), IdsOf(FindParentsUntil(tx(), d, 10)));
  EXPECT_EQ(Ids{}, IdsOf(FindParentsUntil(tx(), d, 0)));
  EXPECT_EQ(Ids{}, IdsOf(FindParentsUntil(tx(), "no-such-id", 3)));
}

TEST_F(QueriesTest, GetPreviousAndNextStepsToSiblingsElseParentOrChild) {
  std::string p = Add(you_id(), "p");
  std::string first = Add(p, "", 100);
  std::string middle = Add(p, "", 200);
  std::string last = Add(p, "", 300);
  // Inserted before its sibling but created later (500 vs 400), so the earliest child is
  // last_child_early.
  std::string last_child_late = Add(last, "", 500);
  std::string last_child_early = Add(last, "", 400);
  std::string only = Add(middle);

  struct Case {
    std::string name, id, previous, next;
    int64_t row_num;  // of the current address
  };
  // Covers each fallback: first has no earlier sibling (parent p), last has no later one (earliest
  // child), and only is both a lone child and a leaf.
  const Case cases[] = {
      {"middle", middle, first, last, 2},
      {"first", first, p, middle, 1},
      {"last", last, middle, last_child_early, 3},
      {"only child, leaf", only, middle, "none", 1},
      // The three first-run rows share one second: "you" is the first by number.
      {"first namespace", you_id(), "none", queue_root_id(), 1},
      {"last namespace", queue_node_id(), queue_root_id(), "none", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = GetPreviousAndNext(tx(), c.id);
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(c.previous, IdOf(got->previous));
    EXPECT_EQ(c.next, IdOf(got->next));
    ASSERT_TRUE(got->current);
    EXPECT_EQ(c.id, got->current->Id);
    EXPECT_EQ(c.row_num, got->current->RowNum);
  }

  auto last_got = GetPreviousAndNext(tx(), last);
  ASSERT_TRUE(last_got && last_got->previous && last_got->next);
  EXPECT_EQ(2, last_got->previous->RowNum);
  EXPECT_EQ(0, last_got->next->RowNum);  // a child stands in for the next sibling
  EXPECT_EQ(last, last_got->next->ParentId);

  // An unknown id is not an error; all three fields are simply empty.
  auto missing = GetPreviousAndNext(tx(), "no-such-id");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->previous || missing->next || missing->current);
}

TEST_F(QueriesTest, GetFullPathJoinsAliasesAndNumbers) {
  std::string proj = Add(you_id(), "proj");
  // No alias, so its label in the path is its number, fetched with Number.
  std::string item = Add(proj);
  struct Case {
    std::string id, want;
  };
  const Case cases[] = {
      {you_id(), "you"},
      {proj, "you/proj"},
      {item, "you/proj/" + std::to_string(Number(item))},
  };
  for (const Case& c : cases) {
    auto got = GetFullPath(tx(), c.id);
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(c.id, got->Id);
    EXPECT_EQ(c.want, got->Path);
  }
  // Many at once, in the order asked, from one statement.
  auto all = GetFullPaths(tx(), {item, you_id(), proj, item});
  ASSERT_TRUE(all) << all.error().text;
  EXPECT_EQ((std::vector<std::string>{cases[2].want, "you", "you/proj", cases[2].want}), *all);

  ASSERT_TRUE(DeleteAddress(tx(), ThinAddress{0, item, proj}));
  auto deleted = GetFullPath(tx(), item);
  ASSERT_FALSE(deleted);
  EXPECT_TRUE(IsNoRows(deleted.error()));
  // A single deleted id fails the whole batch with NoRows instead of leaving a gap.
  auto among = GetFullPaths(tx(), {proj, item});
  ASSERT_FALSE(among);
  EXPECT_TRUE(IsNoRows(among.error()));
}

TEST_F(QueriesTest, IsChildOfAddressIsStrictDescent) {
  std::string a = Add(you_id(), "a");
  // The inner Add makes a child of a, and the outer one makes deep a child of that, two levels
  // below a.
  std::string deep = Add(Add(a));
  struct Case {
    std::string id, comp_id;
    bool want;
  };
  const Case cases[] = {
      {you_id(), deep, true},       // a namespace is above everything in it
      {a, deep, true},              // two levels down
      {deep, you_id(), false},      // the reverse
      {a, a, false},                // not strictly below
      {a, queue_node_id(), false},  // another namespace
      {"", a, false},               // the empty id is no address
      {a, "no-such-id", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id + " above " + c.comp_id);
    auto got = IsChildOfAddress(tx(), c.id, c.comp_id);
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(c.want, *got);
  }
}

TEST_F(QueriesTest, UnboundedWalksEndOnCyclicLinks) {
  std::string a = Add(you_id(), "a");
  std::string b = Add(a, "b");
  std::string c = Add(b, "c");
  // a's parent becomes c, so a no longer lies under you and the three rows form a loop.
  Relink(a, c);  // a -> c -> b -> a

  // The walk from a yields b and c and stops, because c's child is a, the starting address.
  EXPECT_EQ((Ids{a, b, c}), IdsOf(FindAllChildren(tx(), a)));
  // Starting at b, the loop closes at a, whose child b is the cursor, so each address appears
  // once.
  EXPECT_EQ((Ids{b, c, a}), IdsOf(FindChildrenUntil(tx(), b, 10, false)));
  auto path = GetFullPath(tx(), c);
  ASSERT_TRUE(path) << path.error().text;
  // Walking up from c gives b, a, then c again; the path starts at a, the last address before the
  // loop closes.
  EXPECT_EQ("a/b/c", path->Path);
  // c's ancestors cycle through b, a and c and never reach you, so the answer is false.
  auto outside = IsChildOfAddress(tx(), you_id(), c);
  ASSERT_TRUE(outside);
  EXPECT_FALSE(*outside);
  auto inside = IsChildOfAddress(tx(), a, c);
  ASSERT_TRUE(inside);
  EXPECT_TRUE(*inside);
}

TEST_F(QueriesTest, ListAddressesBindsTheIds) {
  std::string a = Add(you_id(), "a");
  AddressSpaceRecord odd;
  odd.Id = "it's \"odd\"";
  odd.ParentId = you_id();
  ASSERT_TRUE(CreateAddress(tx(), odd));

  auto got =
      ListAddresses(tx(), {a, "no-such-id", odd.Id, "') OR ('1'='1", "x'); DROP TABLE tree; --", a});
  ASSERT_TRUE(got) << got.error().text;
  Ids ids = IdsOf(got);
  std::sort(ids.begin(), ids.end());
  Ids want{a, odd.Id};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(want, ids);
  // The tree table still answers a count afterwards, so the statement-like id ran as no statement.
  EXPECT_EQ(2, QueryInt("SELECT count(*) FROM tree"));

  auto empty = ListAddresses(tx(), {});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  // "\xff" alone is not valid UTF-8 and makes the call fail.
  EXPECT_FALSE(ListAddresses(tx(), {"\xff"}));
}

}  // namespace
}  // namespace vintu::store::address_space
