/*
 * Tests the shared record helpers: enum names and case-insensitive parsing, flag bits, the
 * pickers, the merge of a stored item with an update, and which predicates accept each error
 * constructor. Table-driven cases run under SCOPED_TRACE so that a failure names its input.
 */
#include "types/types.h"

#include <cerrno>

#include <gtest/gtest.h>

#include "types/error.h"
#include "types/tree_record.h"

namespace vintu {
namespace {

using std::chrono::hours;
using std::chrono::minutes;

TEST(Names, StatusAndCategoryPrintTheirNamesAndMissingOtherwise) {
  EXPECT_EQ("Doing", ToString(Status::Doing));
  // 7 and -1 lie outside the declared values and fall through to the default branch.
  EXPECT_EQ("MissingStatus", ToString(static_cast<Status>(7)));
  EXPECT_EQ("Communication", ToString(Category::Communication));
  EXPECT_EQ("MissingCat", ToString(static_cast<Category>(-1)));
}

TEST(Names, ParsingLowerCasesAndTreatsUnknownKeysAsZero) {
  struct Case {
    const char* text;
    Status status;
    Category category;
  };
  // Lengths must match and only ASCII letter case is ignored, so a trailing space, a prefix, the
  // printed name MissingStatus and text with non-ASCII bytes all parse to zero.
  const Case cases[] = {
      {"DOING", Status::Doing, Category::MissingCat},
      {"Doing ", Status::MissingStatus, Category::MissingCat},
      {"missing", Status::MissingStatus, Category::MissingCat},
      {"Research", Status::MissingStatus, Category::Research},
      {"MissingStatus", Status::MissingStatus, Category::MissingCat},
      {"", Status::MissingStatus, Category::MissingCat},
      {"eXeCuTiOn", Status::MissingStatus, Category::Execution},
      {"do", Status::MissingStatus, Category::MissingCat},
      {"t\xc3\xb6" "do", Status::MissingStatus, Category::MissingCat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.status, ParseStatus(c.text));
    EXPECT_EQ(c.category, ParseCategory(c.text));
  }
  // A printed name parses back to the same status.
  EXPECT_EQ(Status::Done, ParseStatus(ToString(Status::Done)));
}

TEST(Flags, BatchSetFlagsOnlyAddsBits) {
  TreeRecord r;
  // 64 is the aggregate bit, set before any statistic.
  r.Flags = 64;
  EXPECT_EQ(64, r.BatchSetFlags({}));
  // Logged (1) plus estimate (16), added to 64, gives 81.
  EXPECT_EQ(81, r.BatchSetFlags({.Logged = true, .Estimate = true}));
  // All six statistic bits make 63; together with 64 that gives 127, and the aggregate bit
  // survives.
  EXPECT_EQ(127, r.BatchSetFlags({.Logged = true,
                                  .Status = true,
                                  .Prio = true,
                                  .Difficulty = true,
                                  .Estimate = true,
                                  .Category = true}));
  EXPECT_TRUE(r.IsAggSet());
}

TEST(Pickers, SecondWinsUnlessOnlyFirstIsSet) {
  EXPECT_EQ("a", PickString("a", ""));
  EXPECT_EQ("b", PickString("a", "b"));
  EXPECT_EQ("", PickString("", ""));
  EXPECT_EQ(3, PickInt(3, 0));
  // -1 is non-zero, so it counts as set and wins.
  EXPECT_EQ(-1, PickInt(3, -1));
  Time t1 = FromUnixSeconds(100);
  Time t2 = FromUnixSeconds(200);
  EXPECT_EQ(t2, PickTime(t1, t2));
  EXPECT_EQ(t1, PickTime(t1, kUnsetTime));
  EXPECT_EQ(kUnsetTime, PickTime(kUnsetTime, kUnsetTime));
}

TEST(MergeRecords, AddsLoggedTimeKeepsStoredValuesForZerosAndOrsFlags) {
  TreeRecord stored;
  stored.Id = "id";
  stored.ParentId = "parent";
  stored.NumericId = 7;
  stored.Title = "Stored";
  stored.Prio = 2;
  stored.Logged = hours(1);
  stored.Status = Status::Todo;
  stored.Flags = 17;
  stored.CreatedAt = FromUnixSeconds(10);

  TreeRecord update;
  update.Id = "ignored";
  update.Logged = minutes(30);
  update.Tag = "new";
  update.Flags = 4;
  update.CreatedAt = FromUnixSeconds(99);

  // value() throws if the merge returned nothing, which fails the test.
  TreeRecord merged = MergeRecords(stored, update).value();
  EXPECT_EQ("id", merged.Id);
  EXPECT_EQ("parent", merged.ParentId);
  EXPECT_EQ(7, merged.NumericId);
  // The update's empty Title, zero Prio and missing Status keep the stored values; its non-empty
  // Tag replaces the empty stored one.
  EXPECT_EQ("Stored", merged.Title);
  EXPECT_EQ("new", merged.Tag);
  EXPECT_EQ(2, merged.Prio);
  EXPECT_EQ(Status::Todo, merged.Status);
  EXPECT_EQ(hours(1) + minutes(30), merged.Logged);
  // 17 | 4 = 21.
  EXPECT_EQ(21, merged.Flags);
  EXPECT_EQ(FromUnixSeconds(10), merged.CreatedAt);
  // Only TreeRecord's own CreatedAt is merged; the hidden base field stays unset.
  EXPECT_EQ(kUnsetTime, merged.AddressSpaceRecord::CreatedAt);

  // A sum outside the nanosecond range is no record.
  stored.Logged = Duration::max() - minutes(29);
  // Max minus 29 minutes, plus the update's 30 minutes, passes the maximum by one minute.
  EXPECT_FALSE(MergeRecords(stored, update));
  stored.Logged = Duration::min();
  update.Logged = Duration{-1};
  // Min plus -1 ns goes below the range, the negative side of the same check.
  EXPECT_FALSE(MergeRecords(stored, update));
}

// Each row lists the predicates that must accept its error; IsConflict covers kTaken, and Fail's
// kOther matches none of them.
TEST(ErrorKinds, EachConstructorIsRecognisedByItsOwnPredicateOnly) {
  struct Case {
    const char* name;
    Error error;
    bool no_rows, out_of_range, damaged, invalid, conflict, io;
  };
  const Case cases[] = {
      {"NoRows", NoRows(), true, false, false, false, false, false},
      {"NotFound", NotFound("missing"), true, false, false, false, false, false},
      {"DurationOutOfRange", DurationOutOfRange(), false, true, false, false, false, false},
      {"Damaged", Damaged("db: malformed"), false, false, true, false, false, false},
      {"InvalidInput", InvalidInput("bad"), false, false, false, true, false, false},
      {"Taken", Error{ErrorCode::kTaken, "accounts.email"}, false, false, false, false, true, false},
      {"ErrnoError", ErrnoError("open", "config.toml", EACCES), false, false, false, false, false,
       true},
      {"Fail", Fail("other").error(), false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.no_rows, IsNoRows(c.error));
    EXPECT_EQ(c.out_of_range, IsOutOfRange(c.error));
    EXPECT_EQ(c.damaged, IsDamaged(c.error));
    EXPECT_EQ(c.invalid, IsInvalidInput(c.error));
    EXPECT_EQ(c.conflict, IsConflict(c.error));
    EXPECT_EQ(c.io, IsIoError(c.error));
  }
  // The text joins the operation, a space, the path, a colon and the lower-cased reason.
  EXPECT_EQ("open config.toml: permission denied",
            ErrnoError("open", "config.toml", EACCES).text);
}

}  // namespace
}  // namespace vintu
