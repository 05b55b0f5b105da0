/*
 * Tests the single-statement address-space functions in the DatabaseTest fixture. Its tx()
 * supplies the transaction, and its you_id() names a top-level namespace that, as the Find cases
 * show, has alias "you" and number 1. Each test builds "tree" addresses with Add, calls the
 * functions under test and checks ids, parents and error kinds. The table-driven tests wrap each
 * case in SCOPED_TRACE so that a failure shows which alias, number and parent it used.
 */
#include "store/address_space/address_space.h"

#include <gtest/gtest.h>

#include "testutil/database_test.h"

namespace vintu::store::address_space {
namespace {

using testutil::DatabaseTest;

class AddressSpaceTest : public DatabaseTest {
 protected:
  // A new "tree" address under `parent`.
  AddressSpaceRecord Add(const std::string& parent, const std::string& alias = "") {
    AddressSpaceRecord a;
    a.ParentId = parent;
    a.ObjectType = "tree";
    a.Alias = alias;
    auto created = CreateAddress(tx(), a);
    EXPECT_TRUE(created) << created.error().text;
    return created.value_or(AddressSpaceRecord{});
  }

  // Rewrites created_at directly to force an order that creation within one second cannot give.
  void SetCreatedAt(const std::string& id, int64_t unix_seconds) {
    QueryText("UPDATE address_space SET created_at = $1 WHERE id = $2",
              {std::to_string(unix_seconds), id});
  }

  int64_t CountAddresses() { return QueryInt("SELECT count(*) FROM address_space"); }
};

TEST_F(AddressSpaceTest, FindResolvesAliasesNumbersAndDots) {
  AddressSpaceRecord x1 = Add(you_id(), "x");
  AddressSpaceRecord x2 = Add(you_id(), "x");
  AddressSpaceRecord plain = Add(you_id());
  AddressSpaceRecord inner = Add(x2.Id);
  // The shared-alias case expects x1, which holds only if x1 got the lower number.
  ASSERT_LT(x1.NumericId, x2.NumericId);

  struct Case {
    std::string alias;
    int64_t number;
    std::string parent;
    std::string want;
  };
  // Each case gives the alias, number and parent passed to Find and the id it must return; an
  // empty want is the parent_id of a top-level namespace.
  const Case cases[] = {
      {"x", 0, you_id(), x1.Id},                  // shared alias: the lowest number
      {"x", plain.NumericId, you_id(), x1.Id},    // the alias wins over the number
      {"", plain.NumericId, you_id(), plain.Id},  // by number
      {"", inner.NumericId, x2.Id, inner.Id},
      {"you", 0, "", you_id()},  // top level by alias
      {"", 1, "", you_id()},     // top level by number
      {"..", 0, inner.Id, x2.Id},
      {"..", 0, you_id(), ""},             // a namespace's parent is the top
      {".", 0, "not-an-id", "not-an-id"},  // no lookup
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alias + " " + std::to_string(c.number) + " under " + c.parent);
    auto got = Find(tx(), c.alias, c.number, c.parent);
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(c.want, *got);
  }
}

// Every case must fail with NoRows specifically, not with some other error.
TEST_F(AddressSpaceTest, FindWithoutMatchIsNoRows) {
  AddressSpaceRecord a = Add(you_id(), "a");
  AddressSpaceRecord b = Add(you_id(), "b");
  struct Case {
    std::string alias;
    int64_t number;
    std::string parent;
  };
  const Case cases[] = {
      {"", b.NumericId, a.Id},                  // the number exists, under another parent
      {"", a.NumericId, ""},                    // a child's number is not a top-level number
      {"", 0, you_id()},                        // numbers start at 1
      {"missing", 0, you_id()}, {"..", 0, ""},  // the empty id has no row
      {"..", 0, "no-such-id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alias + " " + std::to_string(c.number) + " under " + c.parent);
    auto got = Find(tx(), c.alias, c.number, c.parent);
    ASSERT_FALSE(got);
    EXPECT_TRUE(IsNoRows(got.error())) << got.error().text;
  }
}

// The hostile text reaches SQLite only as a bound parameter. The lookups fail as not found, the
// row count stays the same, and the same text then works as an ordinary alias.
TEST_F(AddressSpaceTest, SqlInInputIsInert) {
  const std::string hostile = "x' OR '1'='1'; DROP TABLE address_space; --";
  int64_t before = CountAddresses();
  auto missing = Find(tx(), hostile, 0, you_id());
  ASSERT_FALSE(missing);
  EXPECT_TRUE(IsNoRows(missing.error()));
  ASSERT_FALSE(GetParent(tx(), hostile));
  EXPECT_EQ(before, CountAddresses());

  AddressSpaceRecord odd = Add(you_id(), hostile);
  auto found = Find(tx(), hostile, 0, you_id());
  ASSERT_TRUE(found);
  EXPECT_EQ(odd.Id, *found);
}

TEST_F(AddressSpaceTest, GetImmediateChildIsTheEarliestCreated) {
  AddressSpaceRecord parent = Add(you_id());
  // Before any child exists, the call succeeds with an empty optional.
  auto leaf = GetImmediateChild(tx(), parent.Id);
  ASSERT_TRUE(leaf);
  EXPECT_FALSE(leaf->has_value());

  AddressSpaceRecord first = Add(parent.Id);
  AddressSpaceRecord second = Add(parent.Id);
  auto tie = GetImmediateChild(tx(), parent.Id);  // same second: the lower number
  ASSERT_TRUE(tie && tie->has_value());
  EXPECT_EQ(first.Id, (*tie)->Id);

  // Swapping the creation times makes the later-numbered child the earliest, so created_at
  // outranks the number.
  SetCreatedAt(first.Id, 2000);
  SetCreatedAt(second.Id, 1000);
  auto earliest = GetImmediateChild(tx(), parent.Id);
  ASSERT_TRUE(earliest && earliest->has_value());
  EXPECT_EQ(second.Id, (*earliest)->Id);
  EXPECT_EQ(parent.Id, (*earliest)->ParentId);
  EXPECT_EQ(0, (*earliest)->RowNum);
}

TEST_F(AddressSpaceTest, GetAddressAndGetThinAddress) {
  AddressSpaceRecord a = Add(you_id(), "a");
  auto got = GetAddress(tx(), a.Id);
  ASSERT_TRUE(got) << got.error().text;
  EXPECT_EQ(a.Id, got->Id);
  EXPECT_EQ(you_id(), got->ParentId);
  // A child of a namespace inherits that namespace's id as its tln_id.
  EXPECT_EQ(you_id(), got->TlnId);
  EXPECT_EQ(a.NumericId, got->NumericId);
  EXPECT_EQ("tree", got->ObjectType);
  EXPECT_EQ("a", got->Alias);
  EXPECT_FALSE(IsUnset(got->CreatedAt));

  auto thin = GetThinAddress(tx(), a.Id);
  ASSERT_TRUE(thin && thin->has_value());
  EXPECT_EQ(a.Id, (*thin)->Id);
  EXPECT_EQ(you_id(), (*thin)->ParentId);

  // A missing id is an error for GetAddress but a successful empty result for GetThinAddress.
  auto missing = GetAddress(tx(), "no-such-id");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(IsNoRows(missing.error()));
  auto no_thin = GetThinAddress(tx(), "no-such-id");
  ASSERT_TRUE(no_thin);
  EXPECT_FALSE(no_thin->has_value());
}

TEST_F(AddressSpaceTest, DeleteAddressLeavesChildrenDangling) {
  AddressSpaceRecord parent = Add(you_id());
  AddressSpaceRecord child = Add(parent.Id);
  ASSERT_TRUE(DeleteAddress(tx(), ThinAddress{0, parent.Id, you_id()}));
  EXPECT_FALSE(GetThinAddress(tx(), parent.Id)->has_value());
  // The child still names the deleted parent, since nothing rewrites its parent_id.
  auto orphan = GetParent(tx(), child.Id);
  ASSERT_TRUE(orphan);
  EXPECT_EQ(parent.Id, *orphan);

  int64_t before = CountAddresses();
  // Deleting an id with no row succeeds and removes nothing.
  EXPECT_TRUE(DeleteAddress(tx(), ThinAddress{0, "no-such-id", ""}));
  EXPECT_EQ(before, CountAddresses());
}

TEST_F(AddressSpaceTest, MoveChildrenToParentLiftsOnlyTheChildren) {
  AddressSpaceRecord top = Add("", "top");
  AddressSpaceRecord mid = Add(top.Id);
  AddressSpaceRecord c1 = Add(mid.Id);
  AddressSpaceRecord c2 = Add(mid.Id);
  AddressSpaceRecord grandchild = Add(c1.Id);

  // Only mid's direct children move up; mid itself stays under top, and the grandchild stays under
  // c1.
  ASSERT_TRUE(MoveChildrenToParent(tx(), ThinAddress{0, mid.Id, top.Id}));
  EXPECT_EQ(top.Id, GetParent(tx(), c1.Id).value_or(""));
  EXPECT_EQ(top.Id, GetParent(tx(), c2.Id).value_or(""));
  EXPECT_EQ(c1.Id, GetParent(tx(), grandchild.Id).value_or(""));
  EXPECT_EQ(top.Id, GetParent(tx(), mid.Id).value_or(""));

  // Into another namespace: the top-level namespace id stays the old one.
  ASSERT_TRUE(MoveChildrenToParent(tx(), ThinAddress{0, c1.Id, you_id()}));
  EXPECT_EQ(you_id(), GetParent(tx(), grandchild.Id).value_or(""));
  EXPECT_EQ(top.Id, GetTopLevelNamespaceFromId(tx(), grandchild.Id).value_or(""));
}

}  // namespace
}  // namespace vintu::store::address_space
