/*
 * Tests the intervals store on a real table through DatabaseTest, chiefly by crossing every
 * starting state of a timer with every operation. Plant writes raw rows whose set times lie 100
 * seconds in the past, and Column and Rows read the table back directly. Times written during a
 * call are checked against a window of Unix seconds taken just before and after it. A second row,
 * "other", is planted running in each case to show that only the item's own row changes.
 */
#include "store/intervals/intervals.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testutil/database_test.h"

namespace vintu::store::intervals {
namespace {

using std::chrono::seconds;
using std::chrono::system_clock;
using testutil::DatabaseTest;

constexpr char kItem[] = "item";
// The integer the tests expect in either column for the unset time, as ClearIntervals leaves it.
constexpr int64_t kUnset = -62135596800;

enum class Op { kOpen, kClose, kClear };
enum class State { kNoRow, kIdle, kRunning, kClosed };

class IntervalsTest : public DatabaseTest {
 protected:
  // Puts the timer of `id` into `state`; a set time lies in the past.
  void Plant(const std::string& id, State state) {
    if (state == State::kNoRow) return;
    // Idle has both columns unset, running has the planted opening and an unset closing, and
    // closed adds a closing 30 seconds after that opening.
    int64_t opening = state == State::kIdle ? kUnset : planted_opening_;
    int64_t closing = state == State::kClosed ? planted_opening_ + 30 : kUnset;
    QueryText("INSERT INTO intervals VALUES($1, $2, $3)",
              {id, std::to_string(opening), std::to_string(closing)});
  }
  int64_t Column(const std::string& column, const std::string& id) {
    return QueryInt("SELECT " + column + " FROM intervals WHERE id = $1", {id});
  }
  int64_t Rows(const std::string& id) {
    return QueryInt("SELECT COUNT(*) FROM intervals WHERE id = $1", {id});
  }

  // A whole second 100 seconds back, so elapsed spans are well above zero and planted values
  // differ from times taken during a call.
  int64_t planted_opening_ = UnixSeconds(Now()) - 100;
};

TEST_F(IntervalsTest, StateTable) {
  // kNow stands for "a time taken during the call"; kSame for the planted value.
  constexpr int64_t kNow = 1, kSame = 2, kNone = 3;
  struct Case {
    State state;
    Op op;
    const char* error;  // nullptr: success
    int64_t opening;    // afterwards; kNone: no row
    int64_t closing;
  };
  // A failed close on kNoRow still leaves a row with both times unset, because GetInterval creates
  // it before refusing; only a clear on kNoRow leaves no row.
  const Case cases[] = {
      {State::kNoRow, Op::kOpen, nullptr, kNow, kUnset},
      {State::kIdle, Op::kOpen, nullptr, kNow, kUnset},
      {State::kRunning, Op::kOpen, nullptr, kNow, kUnset},
      {State::kClosed, Op::kOpen, "cannot set opening interval when closing interval is set", kSame,
       kSame},
      {State::kNoRow, Op::kClose, "no opening interval", kUnset, kUnset},
      {State::kIdle, Op::kClose, "no opening interval", kUnset, kUnset},
      {State::kRunning, Op::kClose, nullptr, kSame, kNow},
      {State::kClosed, Op::kClose, nullptr, kSame, kNow},
      {State::kNoRow, Op::kClear, nullptr, kNone, kNone},
      {State::kIdle, Op::kClear, nullptr, kUnset, kUnset},
      {State::kRunning, Op::kClear, nullptr, kUnset, kUnset},
      {State::kClosed, Op::kClear, nullptr, kUnset, kUnset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "state " << static_cast<int>(c.state) << " op " << static_cast<int>(c.op));
    // Emptied per case so each starts from exactly its planted rows.
    QueryText("DELETE FROM intervals");
    Plant(kItem, c.state);
    Plant("other", State::kRunning);
    // Kept so a kSame closing can be compared with what was planted.
    int64_t planted_closing = Column("closing_interval", kItem);

    // `before` and `after` bracket, in whole seconds, any time the call writes, so a kNow value
    // must lie between them.
    int64_t before = UnixSeconds(Now());
    Result<> got;
    std::optional<Duration> elapsed;
    switch (c.op) {
      case Op::kOpen:
        got = SetOpeningInterval(tx(), kItem);
        break;
      case Op::kClose: {
        auto closed = SetClosingInterval(tx(), kItem);
        if (closed)
          elapsed = *closed;
        else
          got = std::unexpected(closed.error());
        break;
      }
      case Op::kClear:
        got = ClearIntervals(tx(), kItem);
        break;
    }
    int64_t after = UnixSeconds(Now());

    if (c.error != nullptr) {
      ASSERT_FALSE(got);
      EXPECT_EQ(c.error, got.error().text);
    } else {
      ASSERT_TRUE(got) << got.error().text;
    }
    if (elapsed) {
      EXPECT_GE(*elapsed, seconds(before - planted_opening_));
      // The + 1 admits the part of a second the returned span adds by counting from the start of
      // the opening second.
      EXPECT_LT(*elapsed, seconds(after - planted_opening_ + 1));
    }

    if (c.opening == kNone) {
      EXPECT_EQ(0, Rows(kItem));
    } else {
      EXPECT_EQ(1, Rows(kItem));
      auto check = [&](const char* column, int64_t want, int64_t same) {
        SCOPED_TRACE(column);
        int64_t value = Column(column, kItem);
        if (want == kNow) {
          EXPECT_GE(value, before);
          EXPECT_LE(value, after);
        } else {
          EXPECT_EQ(want == kSame ? same : want, value);
        }
      };
      check("opening_interval", c.opening, planted_opening_);
      check("closing_interval", c.closing, planted_closing);
    }
    // The untouched row must keep its planted running state whatever the case did.
    EXPECT_EQ(planted_opening_, Column("opening_interval", "other"));
    EXPECT_EQ(kUnset, Column("closing_interval", "other"));
  }
}

TEST_F(IntervalsTest, ListRunningGivesOnlyOpenTimersOfTheIdsAsked) {
  Plant("running", State::kRunning);
  Plant("idle", State::kIdle);
  Plant("closed", State::kClosed);
  Plant("elsewhere", State::kRunning);
  // A NULL closing counts as running through the IFNULL in the query; "missing" has no row and
  // "elsewhere" is not asked for, so neither appears.
  QueryText("INSERT INTO intervals VALUES('null', $1, NULL)", {std::to_string(planted_opening_)});
  auto got = ListRunning(tx(), {"running", "idle", "closed", "null", "missing"});
  ASSERT_TRUE(got) << got.error().text;
  std::vector<std::string> ids;
  for (const IntervalRecord& r : *got) {
    ids.push_back(r.Id);
    EXPECT_EQ(planted_opening_, UnixSeconds(r.OpeningInterval));
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ((std::vector<std::string>{"null", "running"}), ids);
}

TEST_F(IntervalsTest, ClosingCountsFromTheStartOfTheOpeningSecond) {
  Plant(kItem, State::kRunning);
  // The planted opening is a whole second, so counting from its start equals the true elapsed time
  // and both bounds below can hold exactly.
  auto opening = system_clock::time_point(seconds(planted_opening_));
  // The first close writes only the closing column, so the second close measures from the same
  // opening.
  for (int round = 0; round < 2; ++round) {  // the second close measures from the same opening
    SCOPED_TRACE(round);
    auto before = system_clock::now();
    auto elapsed = SetClosingInterval(tx(), kItem);
    auto after = system_clock::now();
    ASSERT_TRUE(elapsed) << elapsed.error().text;
    EXPECT_GE(*elapsed, before - opening);
    EXPECT_LE(*elapsed, after - opening);
  }
}

TEST_F(IntervalsTest, OpenCloseClearLeavesBothColumnsUnset) {
  ASSERT_TRUE(SetOpeningInterval(tx(), kItem));
  ASSERT_TRUE(SetClosingInterval(tx(), kItem));
  ASSERT_TRUE(ClearIntervals(tx(), kItem));
  EXPECT_EQ(kUnset, Column("opening_interval", kItem));
  EXPECT_EQ(kUnset, Column("closing_interval", kItem));
  auto record = GetInterval(tx(), kItem);
  ASSERT_TRUE(record) << record.error().text;
  EXPECT_EQ(kItem, record->Id);
  EXPECT_TRUE(IsUnset(record->OpeningInterval));
  EXPECT_TRUE(IsUnset(record->ClosingInterval));
}

TEST_F(IntervalsTest, CreateIntervalTwiceFails) {
  ASSERT_TRUE(CreateInterval(tx(), kItem));
  EXPECT_FALSE(CreateInterval(tx(), kItem));
  EXPECT_EQ(1, Rows(kItem));
}

TEST_F(IntervalsTest, RowThatCannotBeCreatedGivesItsOwnError) {
  // The trigger aborts every insert, so GetInterval cannot create the missing row and
  // SetOpeningInterval must pass that same error up.
  QueryText(
      "CREATE TRIGGER refuse BEFORE INSERT ON intervals BEGIN SELECT RAISE(ABORT, 'refused'); "
      "END");
  auto got = GetInterval(tx(), kItem);
  ASSERT_FALSE(got);
  EXPECT_EQ("could not create intervals on item", got.error().text);
  auto opened = SetOpeningInterval(tx(), kItem);
  ASSERT_FALSE(opened);
  EXPECT_EQ("could not create intervals on item", opened.error().text);
}

TEST_F(IntervalsTest, ReadFailureIsPassedUp) {
  // With the table gone the read fails with an error other than NoRows, which GetInterval must
  // return as is instead of trying to create a row.
  QueryText("DROP TABLE intervals");
  auto got = GetInterval(tx(), kItem);
  ASSERT_FALSE(got);
  EXPECT_FALSE(IsNoRows(got.error()));
  EXPECT_EQ("no such table: intervals", got.error().text);
}

}  // namespace
}  // namespace vintu::store::intervals
