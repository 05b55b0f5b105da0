/*
 * Tests of the tree store functions, each running in the write transaction DatabaseTest opens for
 * it. Items are made by creating an address with address_space::CreateAddress and then the row
 * with CreateNode, and are read back through GetNode, GetDesc or plain SQL on the tables. The
 * checks pin down which columns GetNode fills, which fields UpdateNode keeps, how flags combine
 * (ORed by UpdateNode, XORed one bit by ToggleFlag), that text holding SQL is stored as written,
 * and how listing, Clear, UpdateDesc, MoveChildrenToParent and Delete treat unknown or empty
 * input.
 */
#include "store/tree/tree.h"

#include <algorithm>
#include <chrono>

#include <gtest/gtest.h>

#include "store/address_space/address_space.h"
#include "testutil/database_test.h"

namespace vintu::store::tree {
namespace {

using namespace std::chrono_literals;
using testutil::DatabaseTest;

// An address record that names the item `id`, as the lookups take it.
AddressSpaceRecord At(const std::string& id) {
  // Only Id is set and every other address field keeps its default, yet the lookups in these tests
  // find the item by it.
  AddressSpaceRecord a;
  a.Id = id;
  return a;
}

// Its AddItem hides DatabaseTest::AddItem so that a test can give a whole TreeRecord rather than
// just a title.
class TreeTest : public DatabaseTest {
 protected:
  // A new item under `parent`: its address and its row with `content`.
  std::string AddItem(const std::string& parent, const TreeRecord& content = {},
                      const std::string& alias = "") {
    AddressSpaceRecord a;
    a.ParentId = parent;
    a.ObjectType = "tree";
    a.Alias = alias;
    auto address = address_space::CreateAddress(tx(), a);
    EXPECT_TRUE(address) << address.error().text;
    // An empty id lets the test go on and fail its own checks instead of dereferencing a failed
    // result.
    if (!address) return "";
    auto id = CreateNode(tx(), *address, content);
    EXPECT_TRUE(id) << id.error().text;
    // The description is written by its own call, UpdateDesc, and only when the content has one.
    if (id && !content.Desc.empty()) {
      EXPECT_TRUE(UpdateDesc(tx(), *id, content.Desc));
    }
    return id.value_or("");
  }

  // Reads the column directly rather than through GetNode; -1 when the row is missing, as QueryInt
  // gives for no row.
  int64_t Flags(const std::string& id) {
    return QueryInt("SELECT flags FROM tree WHERE id = $1", {id});
  }
};

// Every field is set to a distinct non-default value, so a read-back that swaps or drops a column
// shows up; flags 17 is 16 + 1, bits 4 and 0.
TreeRecord Stored() {
  TreeRecord r;
  r.Title = "Title";
  r.Desc = "Desc";
  r.Status = Status::Doing;
  r.Logged = 1h;
  r.Prio = 3;
  r.Difficulty = 5;
  r.Estimate = 2h;
  r.Category = Category::Planning;
  r.Tag = "tag";
  r.Message = "msg";
  r.Flags = 17;
  r.TimeOpened = FromUnixSeconds(1700000000);
  return r;
}

TEST_F(TreeTest, GetNodeReadsEveryColumnButTheDescription) {
  std::string id = AddItem(you_id(), Stored(), "item");
  auto got = GetNode(tx(), At(id));
  ASSERT_TRUE(got) << got.error().text;
  EXPECT_EQ(id, got->Id);
  EXPECT_EQ(you_id(), got->ParentId);
  // NumericId lives in address_space, so it is compared with that table's own value rather than a
  // constant.
  EXPECT_EQ(QueryInt("SELECT numeric_id FROM address_space WHERE id = $1", {id}), got->NumericId);
  EXPECT_EQ("item", got->Alias);
  EXPECT_EQ("Title", got->Title);
  // GetNode leaves Desc empty even though one was stored; only GetDesc returns it.
  EXPECT_EQ("", got->Desc);
  EXPECT_EQ("Desc", GetDesc(tx(), id).value());
  EXPECT_EQ(Status::Doing, got->Status);
  EXPECT_EQ(Duration{1h}, got->Logged);
  EXPECT_EQ(3, got->Prio);
  EXPECT_EQ(5, got->Difficulty);
  EXPECT_EQ(Duration{2h}, got->Estimate);
  EXPECT_EQ(Category::Planning, got->Category);
  EXPECT_EQ("tag", got->Tag);
  EXPECT_EQ("msg", got->Message);
  EXPECT_EQ(17, got->Flags);
  EXPECT_EQ(FromUnixSeconds(1700000000), got->TimeOpened);
  EXPECT_TRUE(IsUnset(got->TimeClosed));
  EXPECT_FALSE(IsUnset(got->CreatedAt));
  EXPECT_TRUE(got->TlnId.empty());
  EXPECT_TRUE(got->ObjectType.empty());

  // An unknown id is an error that IsNoRows recognises, not an empty record.
  auto missing = GetNode(tx(), At("no-such-id"));
  ASSERT_FALSE(missing);
  EXPECT_TRUE(IsNoRows(missing.error()));
}

// Fields UpdateNode is given empty, at zero, or as the status "Missing" keep their stored values;
// flags are ORed into the stored ones; an unset time is still written.
TEST_F(TreeTest, UpdateNodeKeepsWhatTheRecordLeavesEmpty) {
  std::string id = AddItem(you_id(), Stored(), "old");
  TreeUpdateRecord keep;
  keep.Id = id;
  // "Missing" is expected to leave the stored Doing in place, just as the empty category does.
  keep.Status = "Missing";
  keep.Flags = 4;
  ASSERT_TRUE(UpdateNode(tx(), keep));

  auto kept = GetNode(tx(), At(id));
  ASSERT_TRUE(kept);
  EXPECT_EQ("old", kept->Alias);
  EXPECT_EQ("Title", kept->Title);
  EXPECT_EQ(3, kept->Prio);
  EXPECT_EQ(5, kept->Difficulty);
  EXPECT_EQ(Duration{2h}, kept->Estimate);
  EXPECT_EQ(Duration{1h}, kept->Logged);
  EXPECT_EQ(Status::Doing, kept->Status);
  EXPECT_EQ(Category::Planning, kept->Category);  // "" keeps it too
  EXPECT_EQ("tag", kept->Tag);
  EXPECT_EQ("msg", kept->Message);
  EXPECT_EQ(21, kept->Flags);              // 17 | 4
  EXPECT_TRUE(IsUnset(kept->TimeOpened));  // an unset time is written
  EXPECT_EQ("old", QueryText("SELECT alias FROM address_space WHERE id = $1", {id}));

  TreeUpdateRecord change;
  change.Id = id;
  change.Alias = "x";
  change.Title = "New";
  change.Desc = "D2";
  change.Status = "Done";
  change.Logged = 3h;
  change.Prio = 1;
  change.Difficulty = 2;
  change.Estimate = 4h;
  change.Category = "Research";
  change.Tag = "t2";
  change.Message = "m2";
  change.Flags = 64;
  change.TimeOpened = FromUnixSeconds(100);
  change.TimeClosed = FromUnixSeconds(200);
  ASSERT_TRUE(UpdateNode(tx(), change));
  auto changed = GetNode(tx(), At(id));
  ASSERT_TRUE(changed);
  EXPECT_EQ("x", changed->Alias);
  EXPECT_EQ("New", changed->Title);
  EXPECT_EQ("Desc", GetDesc(tx(), id).value());  // only UpdateDesc writes it
  EXPECT_EQ(Status::Done, changed->Status);
  EXPECT_EQ(Duration{3h}, changed->Logged);
  EXPECT_EQ(1, changed->Prio);
  EXPECT_EQ(2, changed->Difficulty);
  EXPECT_EQ(Duration{4h}, changed->Estimate);
  EXPECT_EQ(Category::Research, changed->Category);
  EXPECT_EQ("t2", changed->Tag);
  EXPECT_EQ("m2", changed->Message);
  EXPECT_EQ(85, changed->Flags);  // 21 | 64
  EXPECT_EQ(FromUnixSeconds(100), changed->TimeOpened);
  EXPECT_EQ(FromUnixSeconds(200), changed->TimeClosed);

  // An id with no row is not an error: UpdateNode succeeds having changed nothing.
  TreeUpdateRecord no_row;
  no_row.Id = "no-such-id";
  no_row.Title = "T";
  EXPECT_TRUE(UpdateNode(tx(), no_row));
}

TEST_F(TreeTest, SqlInInputIsInert) {
  // Every value goes in as a bound parameter, so the quote and semicolon end up in the stored text
  // and no second statement runs.
  const std::string hostile = "x'; UPDATE tree SET title = 'pwned'; --";
  std::string id = AddItem(you_id(), Stored());
  TreeUpdateRecord update;
  update.Id = id;
  update.Alias = hostile;
  update.Title = hostile;
  update.Category = hostile;
  ASSERT_TRUE(UpdateNode(tx(), update));
  ASSERT_TRUE(UpdateDesc(tx(), id, hostile));
  EXPECT_EQ(hostile, GetDesc(tx(), id).value_or(""));
  EXPECT_EQ(hostile, QueryText("SELECT alias FROM tree WHERE id = $1", {id}));
  EXPECT_EQ(hostile, QueryText("SELECT category FROM tree WHERE id = $1", {id}));
  EXPECT_EQ(0, QueryInt("SELECT count(*) FROM tree WHERE title = 'pwned'"));
  // The stored category text is not a known category, so reading it back yields MissingCat.
  EXPECT_EQ(Category::MissingCat, GetNode(tx(), At(id))->Category);

  // Ids shaped like SQL conditions match no row, so the list is empty rather than every row.
  auto listed = ListNodes(tx(), {"') OR ('1'='1", hostile + "\"", "x' OR 1=1 --"});
  ASSERT_TRUE(listed) << listed.error().text;
  EXPECT_TRUE(listed->empty());
}

TEST_F(TreeTest, ListNodesReturnsTheRowsOfTheGivenIds) {
  std::string a = AddItem(you_id(), Stored());
  std::string b = AddItem(a);
  AddItem(a);

  // The unknown id "gone" is skipped and b, asked for twice, comes back once; the order is not
  // promised, hence the sorting before the comparison.
  auto got = ListNodesByAddresses(tx(), {At(b), At("gone"), At(a), At(b)});
  ASSERT_TRUE(got) << got.error().text;
  std::vector<std::string> ids;
  for (const TreeRecord& r : *got) ids.push_back(r.Id);
  std::sort(ids.begin(), ids.end());
  std::vector<std::string> want{a, b};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(want, ids);
  // Only a was made with Stored's content; b has default content and so an empty title.
  for (const TreeRecord& r : *got) EXPECT_EQ(r.Id == a ? "Title" : "", r.Title);

  // No ids gives an empty list, not an error.
  auto none = ListNodes(tx(), {});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  // An id that is not valid UTF-8 makes ListNodes fail instead of matching nothing.
  EXPECT_FALSE(ListNodes(tx(), {"\xc3"}));  // not UTF-8
}

// Bit 6 is 64: 17 + 64 = 81, and toggling again brings back 17; bit 0 clears the 1 in 17, leaving
// 16. Bits 0 through 62 are accepted; -1, 63 and above fail with a message naming the bit and
// leave the flags untouched.
TEST_F(TreeTest, ToggleFlagFlipsOneBit) {
  std::string id = AddItem(you_id(), Stored());  // flags 17
  ASSERT_TRUE(ToggleFlag(tx(), id, 6));
  EXPECT_EQ(81, Flags(id));
  ASSERT_TRUE(ToggleFlag(tx(), id, 6));
  EXPECT_EQ(17, Flags(id));
  ASSERT_TRUE(ToggleFlag(tx(), id, 0));
  EXPECT_EQ(16, Flags(id));
  ASSERT_TRUE(ToggleFlag(tx(), id, 62));
  EXPECT_EQ(16 + (int64_t{1} << 62), Flags(id));
  // Toggling on an unknown id succeeds without changing anything.
  EXPECT_TRUE(ToggleFlag(tx(), "no-such-id", 6));

  for (int bit : {-1, 63, 64, 1000}) {
    SCOPED_TRACE(bit);
    auto got = ToggleFlag(tx(), id, bit);
    ASSERT_FALSE(got);
    EXPECT_EQ("flag bit out of range: " + std::to_string(bit), got.error().text);
  }
  EXPECT_EQ(16 + (int64_t{1} << 62), Flags(id));
}

// Clear zeroes flags, logged, estimate, difficulty and prio and sets status and category to their
// Missing texts, while title, description, tag, message, alias and time opened stay.
TEST_F(TreeTest, ClearResetsTheFieldsButKeepsTheTexts) {
  std::string id = AddItem(you_id(), Stored(), "item");
  ASSERT_TRUE(ToggleFlag(tx(), id, 6));
  ASSERT_TRUE(Clear(tx(), id));
  auto got = GetNode(tx(), At(id));
  ASSERT_TRUE(got);
  EXPECT_EQ(0, got->Flags);
  EXPECT_EQ(Duration{0}, got->Logged);
  EXPECT_EQ(Duration{0}, got->Estimate);
  EXPECT_EQ(0, got->Difficulty);
  EXPECT_EQ(0, got->Prio);
  // Status and category are checked as stored text, since reading them through GetNode would hide
  // what text Clear wrote.
  EXPECT_EQ("MissingStatus", QueryText("SELECT status FROM tree WHERE id = $1", {id}));
  EXPECT_EQ("MissingCat", QueryText("SELECT category FROM tree WHERE id = $1", {id}));
  EXPECT_EQ("Title", got->Title);
  EXPECT_EQ("Desc", GetDesc(tx(), id).value());
  EXPECT_EQ("tag", got->Tag);
  EXPECT_EQ("msg", got->Message);
  EXPECT_EQ("item", got->Alias);
  EXPECT_EQ(FromUnixSeconds(1700000000), got->TimeOpened);
}

TEST_F(TreeTest, UpdateDescCanEmptyTheDescription) {
  std::string id = AddItem(you_id(), Stored());
  // An empty description is stored as such: GetDesc then succeeds with "", unlike an unknown id,
  // which gives a no-rows error.
  ASSERT_TRUE(UpdateDesc(tx(), id, ""));
  auto got = GetDesc(tx(), id);
  ASSERT_TRUE(got) << got.error().text;
  EXPECT_EQ("", *got);

  auto missing = GetDesc(tx(), "no-such-id");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(IsNoRows(missing.error()));
}

TEST_F(TreeTest, MoveChildrenToParentAndDelete) {
  std::string mid = AddItem(you_id());
  std::string child = AddItem(mid);
  std::string grandchild = AddItem(child);

  // Only the direct children of mid move up to mid's parent; the grandchild stays under child.
  ASSERT_TRUE(MoveChildrenToParent(tx(), ThinAddress{0, mid, you_id()}));
  EXPECT_EQ(you_id(), QueryText("SELECT parent_id FROM tree WHERE id = $1", {child}));
  EXPECT_EQ(child, QueryText("SELECT parent_id FROM tree WHERE id = $1", {grandchild}));

  // Delete removes mid's row alone, leaving the moved child in place; deleting an unknown id
  // succeeds.
  ASSERT_TRUE(Delete(tx(), ThinAddress{0, mid, you_id()}));
  EXPECT_EQ(0, QueryInt("SELECT count(*) FROM tree WHERE id = $1", {mid}));
  EXPECT_EQ(1, QueryInt("SELECT count(*) FROM tree WHERE id = $1", {child}));
  EXPECT_TRUE(Delete(tx(), ThinAddress{0, "no-such-id", ""}));
}

}  // namespace
}  // namespace vintu::store::tree
