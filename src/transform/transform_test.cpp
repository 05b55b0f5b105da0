/*
 * Tests the tree assembly functions on small hand-built rows. Addr makes a "tree" row, Ref a "ref"
 * row pointing at an item, Item an item record, and Shape renders a tree as nested ids while
 * checking each child's Parent pointer. The tests cover the shapes that are built, the content
 * each node receives, which nodes are aggregated, the error texts, the update made from an item,
 * and the ids and trace that MakeCopies writes.
 */
#include "transform/transform.h"

#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace vintu::transform {
namespace {

using std::chrono::minutes;

AddressSpaceRecord Addr(std::string id, std::string parent_id, int64_t number = 0) {
  AddressSpaceRecord a;
  a.Id = std::move(id);
  a.ParentId = std::move(parent_id);
  a.NumericId = number;
  // Transform2DisplayTree keeps only "ref" rows, so rows made by Addr alone are skipped there.
  a.ObjectType = "tree";
  return a;
}

AddressSpaceRecord Ref(std::string id, std::string parent_id, std::string object_id,
                       int64_t number = 0) {
  AddressSpaceRecord a = Addr(std::move(id), std::move(parent_id), number);
  a.ObjectType = "ref";
  a.ObjectId = std::move(object_id);
  return a;
}

TreeRecord Item(std::string id, std::string title, int64_t flags = 0) {
  TreeRecord r;
  r.Id = std::move(id);
  r.Title = std::move(title);
  r.Flags = flags;
  return r;
}

// "id(child,child(grandchild))", checking every Parent link on the way.
std::string Shape(const Tree& node) {
  std::string out = node.Id;
  if (node.Children.empty()) return out;
  out += "(";
  for (size_t i = 0; i < node.Children.size(); ++i) {
    EXPECT_EQ(&node, node.Children[i]->Parent) << node.Children[i]->Id;
    // Siblings are joined by commas, so "r(b,a(c))" is r with children b and a, and c below a.
    out += (i ? "," : "") + Shape(*node.Children[i]);
  }
  return out + ")";
}

std::string Shape(const DisplayTree& node) {
  std::string out = node.Id;
  if (node.Children.empty()) return out;
  out += "(";
  for (size_t i = 0; i < node.Children.size(); ++i) {
    EXPECT_EQ(&node, node.Children[i]->Parent) << node.Children[i]->Id;
    out += (i ? "," : "") + Shape(*node.Children[i]);
  }
  return out + ")";
}

TEST(Records2Tree, LinksChildrenInListOrderWithTheirContent) {
  // r names the parent "p", which is not in the list, so r stays unlinked and becomes the root; b
  // and a keep list order even though a has the higher number.
  std::vector<AddressSpaceRecord> addresses = {Addr("r", "p", 1), Addr("b", "r", 2),
                                               Addr("a", "r", 3), Addr("c", "a", 1)};
  TreeRecord c = Item("c", "Leaf");
  c.Alias = "leaf";
  c.Status = Status::Doing;
  c.Estimate = minutes(30);
  c.Category = Category::Planning;
  c.Tag = "t";
  c.Prio = 2;
  c.Desc = "text";
  c.Logged = minutes(5);
  c.Difficulty = 3;
  c.Flags = kFlagLogged | kFlagEstimate;
  std::vector<TreeRecord> records = {Item("a", "A"), c, Item("r", "Root"), Item("b", "B"),
                                     Item("unused", "no address")};
  // `records` is passed as a copy, so `c` keeps its texts for the comparison below; nullptr gives
  // an empty Aggregator, so no statistics are asked for.
  auto tree = Records2Tree(addresses, records, nullptr);
  ASSERT_TRUE(tree) << tree.error().text;
  EXPECT_EQ("r(b,a(c))", Shape(**tree));
  EXPECT_EQ(nullptr, (*tree)->Parent);
  EXPECT_EQ("Root", (*tree)->Title);
  const Tree& leaf = *(*tree)->Children[1]->Children[0];
  // NumericId comes from the address (1), not from the item record.
  EXPECT_EQ(1, leaf.NumericId);
  EXPECT_EQ("Leaf", leaf.Title);
  EXPECT_EQ("leaf", leaf.Alias);
  EXPECT_EQ(Status::Doing, leaf.Status);
  EXPECT_EQ(minutes(30), leaf.Estimate);
  EXPECT_EQ(Category::Planning, leaf.Category);
  EXPECT_EQ("t", leaf.Tag);
  EXPECT_EQ(2, leaf.Prio);
  // Every field of the item's content, whole.
  EXPECT_TRUE(static_cast<const ItemFields&>(c) == static_cast<const ItemFields&>(leaf));
}

TEST(Records2Tree, DropsNodesWhoseParentIsNotBuiltYet) {
  // "late" comes before its parent, "orphan" names an absent parent, "self"
  // names itself, and "under" hangs below a dropped node.
  std::vector<AddressSpaceRecord> addresses = {
      Addr("r", ""),           Addr("late", "x"),    Addr("x", "r"), Addr("orphan", "gone"),
      Addr("under", "orphan"), Addr("self", "self"), Addr("y", "r"), Addr("top", "")};
  std::vector<TreeRecord> records;
  for (const auto& a : addresses) records.push_back(Item(a.Id, a.Id));
  auto tree = Records2Tree(addresses, records, nullptr);
  ASSERT_TRUE(tree) << tree.error().text;
  // late's parent x is built after it, orphan's parent is absent, self is looked up before it is
  // entered and top has no ParentId, so all four stay unlinked. under does link, to orphan, and is
  // dropped with it. Only x and y remain under r.
  EXPECT_EQ("r(x,y)", Shape(**tree));
}

TEST(Records2Tree, Errors) {
  auto none = Records2Tree({}, {Item("a", "A")}, nullptr);
  ASSERT_FALSE(none);
  EXPECT_EQ("no addresses given (0 length array)", none.error().text);

  // There is no record for "a", so the second address fails after the root was already built.
  auto missing = Records2Tree({Addr("r", ""), Addr("a", "r")}, {Item("r", "Root")}, nullptr);
  ASSERT_FALSE(missing);
  EXPECT_EQ("missing tree record referenced by address", missing.error().text);
}

TEST(Records2Tree, AggregatesLinkedNodesWithTheAggregateBitOnly) {
  std::vector<std::string> asked;
  Aggregator aggregate = [&asked](const std::string& id) -> Result<AggregatedStats> {
    asked.push_back(id);
    if (id == "broken") return Fail("database is locked");
    // Only Logged and Estimate are copied into nodes, so the 99 never reaches one and
    // agg.Difficulty stays 0 below.
    return AggregatedStats{minutes(10), 99, minutes(20)};
  };
  std::vector<AddressSpaceRecord> addresses = {Addr("r", ""), Addr("agg", "r"), Addr("plain", "r"),
                                               Addr("broken", "r")};
  std::vector<TreeRecord> records = {
      Item("r", "", kFlagAggregate), Item("agg", "", kFlagAggregate | kFlagLogged),
      Item("plain", "", kFlagLogged | kFlagEstimate), Item("broken", "", kFlagAggregate)};
  auto tree = Records2Tree(addresses, records, aggregate);
  ASSERT_TRUE(tree) << tree.error().text;
  // r has the aggregate bit but, as the root, is never linked; plain lacks the bit; broken is
  // asked, but its error leaves its totals at zero.
  EXPECT_EQ((std::vector<std::string>{"agg", "broken"}), asked);  // never the root

  const Tree& root = **tree;
  EXPECT_EQ(Duration{0}, root.Aggregated.Logged);
  EXPECT_EQ(Duration{0}, root.Aggregated.Estimate);
  const AggregatedStats& agg = root.Children[0]->Aggregated;
  EXPECT_EQ(minutes(10), agg.Logged);
  EXPECT_EQ(minutes(20), agg.Estimate);
  EXPECT_EQ(0, agg.Difficulty);
  // Children keep list order: [0] is agg, [1] is plain, [2] is broken.
  EXPECT_EQ(Duration{0}, root.Children[1]->Aggregated.Logged);
  EXPECT_EQ(Duration{0}, root.Children[2]->Aggregated.Logged);
  EXPECT_EQ(Duration{0}, root.Children[2]->Aggregated.Estimate);
}

TEST(Transform2DisplayTree, LinksRefRowsShowingTheItemsTheyPointTo) {
  // item1 and item2 are "tree" rows and are skipped; q is the root; e3 points at "nothing", which
  // has neither a record nor a path.
  std::vector<AddressSpaceRecord> refs = {
      Addr("item1", ""),      Ref("q", "", ""),           Ref("e1", "q", "item1", 1),
      Addr("item2", "item1"), Ref("e2", "q", "item2", 2), Ref("e3", "e1", "nothing", 1),
  };
  TreeRecord first = Item("item1", "First");
  first.Alias = "one";
  first.NumericId = 7;
  first.Flags = kFlagEstimate;
  std::vector<TreeRecord> records = {first, Item("item2", "Second")};
  std::vector<Path> paths = {{"item1", "you/one"}, {"item2", "you/one/2"}};

  std::string trace;
  auto tree = Transform2DisplayTree(refs, records, paths, trace);
  ASSERT_TRUE(tree) << tree.error().text;
  EXPECT_EQ("q(e1(e3),e2)", Shape(**tree));
  // One line per kept row, in list order; q's ParentId is empty, so its line ends right after "is
  // ".
  EXPECT_EQ(
      "ParentId of q is \n"
      "ParentId of e1 is q\n"
      "ParentId of e2 is q\n"
      "ParentId of e3 is e1\n",
      trace);

  const DisplayTree& e1 = *(*tree)->Children[0];
  EXPECT_EQ(1, e1.NumericId);  // the reference row's number, not the item's
  EXPECT_EQ("First", e1.Title);
  EXPECT_EQ("one", e1.Alias);
  EXPECT_EQ(kFlagEstimate, e1.Flags);
  EXPECT_EQ("you/one", e1.Path);
  const DisplayTree& e3 = *e1.Children[0];
  EXPECT_EQ("", e3.Title);
  EXPECT_EQ("", e3.Path);
}

TEST(Transform2DisplayTree, Errors) {
  // Each case either has no "ref" row or reaches a row whose ParentId is not a kept row built
  // earlier.
  struct Case {
    std::vector<AddressSpaceRecord> refs;
    const char* want;
  } cases[] = {
      {{}, "no refs"},
      {{Addr("a", ""), Addr("b", "a")}, "no refs"},
      {{Ref("e1", "q", "a")}, "ref parent q is missing in dtMap"},
      {{Ref("q", "", ""), Ref("e2", "e1", "a"), Ref("e1", "q", "a")},
       "ref parent e1 is missing in dtMap"},
      // A parent of another object type is not a kept row.
      {{Ref("q", "", ""), Addr("t", "q"), Ref("e1", "t", "a")}, "ref parent t is missing in dtMap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    std::string trace;
    // No records or paths are given, so only the rows decide the outcome.
    auto got = Transform2DisplayTree(c.refs, {}, {}, trace);
    ASSERT_FALSE(got);
    EXPECT_EQ(c.want, got.error().text);
  }
}

TEST(TreeRecord2TreeUpdate, CopiesTheRecordUnderTheGivenIdWithNames) {
  TreeRecord r = Item("old", "Title", kFlagLogged | kFlagStatus);
  r.Alias = "al";
  r.Desc = "desc";
  r.Status = Status::Doing;
  r.Logged = minutes(5);
  r.Prio = 3;
  r.Difficulty = 4;
  r.Estimate = minutes(6);
  // 9 is outside the named categories; the update is expected to carry "MissingCat" for it.
  r.Category = static_cast<Category>(9);
  r.Tag = "tag";
  // Message is not carried into the update, so u.Message is expected to be empty.
  r.Message = "kept in the store";
  r.TimeOpened = FromUnixSeconds(100);
  r.TimeClosed = FromUnixSeconds(200);

  TreeUpdateRecord u = TreeRecord2TreeUpdate("cursor", r);
  EXPECT_EQ("cursor", u.Id);
  EXPECT_EQ("al", u.Alias);
  EXPECT_EQ("Title", u.Title);
  EXPECT_EQ("desc", u.Desc);
  EXPECT_EQ("Doing", u.Status);
  EXPECT_EQ(minutes(5), u.Logged);
  EXPECT_EQ(3, u.Prio);
  EXPECT_EQ(4, u.Difficulty);
  EXPECT_EQ(minutes(6), u.Estimate);
  EXPECT_EQ("MissingCat", u.Category);
  EXPECT_EQ("tag", u.Tag);
  EXPECT_EQ("", u.Message);
  EXPECT_EQ(kFlagLogged | kFlagStatus, u.Flags);
  EXPECT_EQ(FromUnixSeconds(100), u.TimeOpened);
  EXPECT_EQ(FromUnixSeconds(200), u.TimeClosed);
}

TEST(MakeCopies, GivesFreshIdsAndReparentsUnderTheTarget) {
  const std::vector<AddressSpaceRecord> original = {Addr("top", "above", 4), Addr("a", "top", 1),
                                                    Addr("b", "a", 1), Addr("c", "top", 2),
                                                    Addr("stray", "elsewhere", 9)};
  std::vector<TreeRecord> records;
  for (const auto& a : original) {
    TreeRecord r = Item(a.Id, "Title " + a.Id);
    // Gives each record the address part of its row, so the checks below can see MakeCopies
    // overwrite it.
    static_cast<AddressSpaceRecord&>(r) = a;
    r.Alias = "alias-" + a.Id;
    records.push_back(r);
  }

  std::vector<AddressSpaceRecord> addresses = original;
  const std::string trace = MakeCopies("top", "target", addresses, records);

  std::set<std::string> ids;
  for (size_t i = 0; i < addresses.size(); ++i) {
    SCOPED_TRACE(original[i].Id);
    // A UUID in its 36-character text form.
    EXPECT_EQ(36u, addresses[i].Id.size());
    ids.insert(addresses[i].Id);
    EXPECT_EQ(original[i].NumericId, addresses[i].NumericId);
    EXPECT_EQ(original[i].ObjectType, addresses[i].ObjectType);
    // The record carries its changed address; its content stays.
    EXPECT_EQ(addresses[i].Id, records[i].Id);
    EXPECT_EQ(addresses[i].ParentId, records[i].ParentId);
    EXPECT_EQ("Title " + original[i].Id, records[i].Title);
  }
  // The set has one entry per address only when every new id is distinct.
  EXPECT_EQ(addresses.size(), ids.size());
  EXPECT_EQ("target", addresses[0].ParentId);
  EXPECT_EQ(addresses[0].Id, addresses[1].ParentId);
  EXPECT_EQ(addresses[1].Id, addresses[2].ParentId);
  EXPECT_EQ(addresses[0].Id, addresses[3].ParentId);
  // stray's old parent "elsewhere" is not in the list, so its new ParentId is empty.
  EXPECT_EQ("", addresses[4].ParentId);

  std::string want = "===\n";
  for (size_t i = 0; i < addresses.size(); ++i) {
    want += fmt::format("old id: {}, old pid: {}\nNew id: {}, new pid: {}\n", original[i].Id,
                        original[i].ParentId, addresses[i].Id, addresses[i].ParentId);
  }
  EXPECT_EQ(want, trace);

  // A second copy of the same part gets other ids.
  std::vector<AddressSpaceRecord> again = original;
  std::vector<TreeRecord> no_records;
  // With no records, only the addresses change.
  MakeCopies("top", "target", again, no_records);
  for (size_t i = 0; i < again.size(); ++i) EXPECT_FALSE(ids.contains(again[i].Id));
}

}  // namespace
}  // namespace vintu::transform
