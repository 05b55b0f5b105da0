/*
 * Tests ScheduleDay end to end against a real test database, with every outside effect replaced by
 * the fakes from Fakes. The fixture members set up each scenario: the calendar body, injected
 * errors, the current time and a prediction hook. They also record what was printed, traced, read
 * and predicted. Queue creates queued tree items with chosen flags, priority, difficulty and
 * estimate, and EstimateOf and FlagsOf read the stored results back. Separate plain tests cover
 * EmptyDayWindow and IsYes.
 */
#include "scheduler/workflow/scheduler.h"

#include <chrono>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "interactions/node/node.h"
#include "interactions/q/q.h"
#include "store/tree/tree.h"
#include "testutil/database_test.h"
#include "testutil/scoped_time_zone.h"

namespace vintu::interactions::scheduler {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// All calendar JSON and expected times below are on this date.
constexpr sys_days kDay = 2024y / March / 5;

// The local zone of these tests is UTC+1: local 9:00 is 08:00 UTC.
Time Local(seconds since_midnight) { return Time{kDay} - 1h + since_midnight; }

constexpr char kUrl[] = "https://server.test/calendar?fingerprint=f&nonce=n";
constexpr char kQuestion[] = "Save schedule back to Google Calendar? (y/N): ";
// Only the first event lands in the 9:00–17:00 window; the all-day holiday and the previous day's
// event are filtered out.
constexpr char kTeamCall[] = R"([
  {"summary": "Team call", "start": {"dateTime": "2024-03-05T11:00:00+01:00"},
   "end": {"dateTime": "2024-03-05T11:30:00+01:00"}},
  {"summary": "Holiday", "start": {"date": "2024-03-05"}, "end": {"date": "2024-03-06"}},
  {"summary": "Yesterday", "start": {"dateTime": "2024-03-04T11:00:00Z"},
   "end": {"dateTime": "2024-03-04T12:00:00Z"}}
])";

// The team call's box in the day view, without its borders.
const std::string kTeamCallBox =
    "|Team call                               |\n"
    "|11:00AM - 11:30AM                       |\n";

// Each test gets a fresh database from DatabaseTest, so items queued in one test never leak into
// another.
class ScheduleDayTest : public testutil::DatabaseTest {
 protected:
  // A queued item with these fields; returns the item's id.
  std::string Queue(const std::string& title, int64_t flags, int64_t prio = 0,
                    int64_t difficulty = 0, Duration estimate = 0ns) {
    TreeRecord item;
    item.Title = title;
    item.Flags = flags;
    item.Prio = prio;
    item.Difficulty = difficulty;
    item.Estimate = estimate;
    auto id = node::CreateNodeWithAddress(db(), item, you_id());
    EXPECT_TRUE(id) << id.error().text;
    // The queued entry points at the new node in the "tree" table.
    auto queued = q::AddToQ(db(), "tree", id.value_or(""), "");
    EXPECT_TRUE(queued) << queued.error().text;
    return id.value_or("");
  }

  Duration EstimateOf(const std::string& id) {
    AddressSpaceRecord at;
    at.Id = id;
    auto item = store::tree::GetNode(tx(), at);
    EXPECT_TRUE(item) << item.error().text;
    // -1 marks a failed lookup, so it can never match an expected estimate.
    return item ? item->Estimate : Duration{-1};
  }

  int64_t FlagsOf(const std::string& id) {
    return QueryInt("SELECT flags FROM tree WHERE id = $1", {id});
  }

  // Each lambda reads the fixture fields when it is called, so a test can change them after
  // construction and before Run.
  Seams Fakes() {
    Seams s;
    s.WaitForCalendar = [this]() -> Result<> {
      // A non-empty error string makes the step fail with that text; empty means success.
      if (!receive_error_.empty()) return Fail(receive_error_);
      return {};
    };
    s.ReadCalendarBody = [this]() -> Result<std::string> {
      if (!body_error_.empty()) return Fail(body_error_);
      return body_;
    };
    s.Now = [this] { return now_; };
    s.DayStart = [] { return Local(9h); };
    s.DayEnd = [] { return Local(17h); };
    s.Print = [this](std::string_view text) { output_ += text; };
    s.Trace = [this](std::string_view text) { trace_ += text; };
    s.ReadLine = [this] {
      ++answers_read_;
      // Every read answers yes, so tests can show the answer never changes the exit status.
      return LineRead{"y\n", std::nullopt};
    };
    s.Predict = [this](int64_t difficulty) -> Result<Duration> {
      predicted_difficulties_.push_back(difficulty);
      if (on_predict_) on_predict_();
      if (!predict_error_.empty()) return Fail(predict_error_);
      return 45min;  // planned as 1 h
    };
    return s;
  }

  std::expected<int, FatalFailure> Run(bool force = false, bool commit = false) {
    return ScheduleDay(db(), kUrl, force, commit, Fakes());
  }

  // The zone is set for the whole fixture lifetime, so all local times print at UTC+1.
  testutil::ScopedTimeZone zone_{"VTZ-01"};
  std::string body_ = kTeamCall;
  std::string receive_error_;
  std::string body_error_;
  std::string predict_error_;
  std::function<void()> on_predict_;
  // 7:00 is before the 9:00 day start, so by default the plan begins at day start.
  Time now_ = Local(7h);
  std::string output_;
  std::string trace_;
  int answers_read_ = 0;
  std::vector<int64_t> predicted_difficulties_;
};

TEST_F(ScheduleDayTest, PrintsTheAddressTheDayAndTheQuestion) {
  // Queued with its own 2h estimate and no commit; the predictor is never called, so the box spans
  // 9:00–11:00.
  std::string report = Queue("Write report", kFlagPrio | kFlagEstimate, 1, 0, 2h);
  Queue("Someday", kFlagEstimate, 0, 0, 1h);  // neither priority nor difficulty
  EXPECT_EQ(0, Run());
  EXPECT_EQ(std::string(kUrl) +
                "\n"
                "+----------------------------------------+\n"
                "|Write report                            |\n"
                "|9:00AM - 11:00AM                        |\n"
                "+----------------------------------------+\n" +
                kTeamCallBox + "+----------------------------------------+\n" + kQuestion,
            output_);
  EXPECT_EQ(1, answers_read_);
  // ListQ's trace reaches the Trace seam, not the printed output.
  EXPECT_NE(std::string::npos, trace_.find("ParentId of ")) << trace_;
  EXPECT_TRUE(predicted_difficulties_.empty());
  EXPECT_EQ(2h, EstimateOf(report));
}

TEST_F(ScheduleDayTest, StartsAtTheCurrentTimeOnceTheDayHasBegun) {
  Queue("Write report", kFlagPrio | kFlagEstimate, 1, 0, 1h);
  now_ = Local(10h + 7min);
  EXPECT_EQ(0, Run());
  // The 1h item is split around the team call: 10:07–11:00 is 53 min and 11:30–11:37 is the
  // remaining 7 min; "(->...)" marks the part that continues.
  EXPECT_EQ(std::string(kUrl) +
                "\n"
                "+----------------------------------------+\n"
                "|Write report (->...)                    |\n"
                "|10:07AM - 11:00AM                       |\n"
                "+----------------------------------------+\n" +
                kTeamCallBox +
                "+----------------------------------------+\n"
                "|Write report                            |\n"
                "|11:30AM - 11:37AM                       |\n"
                "+----------------------------------------+\n" +
                kQuestion,
            output_);
}

TEST_F(ScheduleDayTest, ListsWhatDidNotFitAfterTheDay) {
  Queue("Write report", kFlagPrio | kFlagEstimate, 1, 0, 8h);
  Queue("Review", kFlagPrio | kFlagEstimate, 2, 0, 1h);
  now_ = Local(15h);
  EXPECT_EQ(0, Run());
  // From 15:00 only 2h remain before 17:00, so the 8h report gets 3:00–5:00 and has 6h left over;
  // Review fits nowhere. The team call still shows though it is before now.
  EXPECT_EQ(std::string(kUrl) +
                "\n"
                "+----------------------------------------+\n" +
                kTeamCallBox +
                "+----------------------------------------+\n"
                "|Write report (->...)                    |\n"
                "|3:00PM - 5:00PM                         |\n"
                "+----------------------------------------+\n"
                "Not planned today:\n"
                "  Write report (6h0m0s of 8h0m0s)\n"
                "  Review (1h0m0s)\n" +
                kQuestion,
            output_);
}

TEST(EmptyDayWindow, NamesTheTimesTheSettingsAndTheFileWhenNothingFits) {
  testutil::ScopedTimeZone zone{"VTZ-01"};
  auto line = [](const char* now, const char* end) {
    return fmt::format(
        "No working time left today: plans run from the later "
        "of now ({}) and day_start "
        "(9:00AM) to day_end ({}); change day_start and day_end "
        "(hours from 0 to 23) in "
        "config.toml.",
        now, end);
  };
  struct Case {
    Time now, day_end;
    std::optional<std::string> line;
  };
  // The last case has day_end before day_start, as the default hours give, and still yields the
  // message.
  const Case cases[] = {
      {Local(7h), Local(17h), std::nullopt},
      {Local(16h + 59min), Local(17h), std::nullopt},
      {Local(17h), Local(17h), line("5:00PM", "5:00PM")},
      {Local(17h + 30min), Local(17h), line("5:30PM", "5:00PM")},
      {Local(7h), Local(5h), line("7:00AM", "5:00AM")},  // the default hours
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatLocal(c.now));
    EXPECT_EQ(c.line, EmptyDayWindow(c.now, Local(9h), c.day_end));
  }
}

TEST_F(ScheduleDayTest, CommitWritesEveryPlannedItemsPrediction) {
  std::string estimated = Queue("Estimated", kFlagDifficulty | kFlagEstimate, 0, 4, 3h);
  std::string unestimated = Queue("Unestimated", kFlagPrio | kFlagDifficulty, 2, 7);
  std::string unplanned = Queue("Unplanned", kFlagEstimate, 0, 0, 5h);
  EXPECT_EQ(0, Run(/*force=*/false, /*commit=*/true));
  // Both planned items take the fake prediction, planned as 1h, even the one that had 3h.
  EXPECT_EQ(1h, EstimateOf(estimated));
  EXPECT_EQ(1h, EstimateOf(unestimated));
  // Unplanned is predicted (the trailing 0 below) but its 5h estimate is expected to stay.
  EXPECT_EQ(5h, EstimateOf(unplanned));
  // The flags are unchanged by the commit.
  EXPECT_EQ(kFlagDifficulty | kFlagEstimate, FlagsOf(estimated));
  EXPECT_EQ(kFlagPrio | kFlagDifficulty, FlagsOf(unestimated));
  EXPECT_EQ((std::vector<int64_t>{4, 7, 0}), predicted_difficulties_);
  EXPECT_NE(std::string::npos, output_.find("|Estimated                               |\n"
                                            "|9:00AM - 10:00AM                        |\n"));
}

TEST_F(ScheduleDayTest, ForceAlonePlansWithPredictionsAndWritesNothing) {
  std::string estimated = Queue("Estimated", kFlagDifficulty | kFlagEstimate, 0, 4, 3h);
  EXPECT_EQ(0, Run(/*force=*/true, /*commit=*/false));
  // With force and without commit, the 1h prediction shapes the plan but the stored 3h stays.
  EXPECT_EQ(3h, EstimateOf(estimated));
  EXPECT_NE(std::string::npos, output_.find("|Estimated                               |\n"
                                            "|9:00AM - 10:00AM                        |\n"));
}

TEST_F(ScheduleDayTest, AFailedUpdateIsReportedTheNextItemWrittenAndTheRunFails) {
  std::string vanishing = Queue("Vanishing", kFlagPrio, 1);
  std::string kept = Queue("Kept", kFlagPrio, 2);
  // The first item's row goes away between the listing and the commit.
  on_predict_ = [&] { QueryText("DELETE FROM tree WHERE id = $1", {vanishing}); };
  EXPECT_EQ(1, Run(/*force=*/false, /*commit=*/true));
  EXPECT_EQ(-1, FlagsOf(vanishing));
  EXPECT_EQ(1h, EstimateOf(kept));
  // A failed write does not stop the day and question from being printed.
  EXPECT_NE(std::string::npos, output_.find(kQuestion));
}

TEST_F(ScheduleDayTest, AnEmptyQueueShowsTodaysEventsOnly) {
  EXPECT_EQ(0, Run());
  EXPECT_EQ(std::string(kUrl) +
                "\n"
                "+----------------------------------------+\n" +
                kTeamCallBox + "+----------------------------------------+\n" + kQuestion,
            output_);

  output_.clear();
  // A JSON null decodes to no events; with an empty queue both views are empty and only the "\n"
  // between them is printed.
  body_ = "null";
  EXPECT_EQ(0, Run());
  EXPECT_EQ(std::string(kUrl) + "\n\n" + kQuestion, output_);
}

TEST_F(ScheduleDayTest, FailuresBeforeThePlanAreFatal) {
  struct Case {
    const char* name;
    std::string receive_error;
    std::string body_error;
    std::string body;
    const char* message;
  };
  // One case per fatal path, plus a JSON body whose dateTime is not RFC 3339.
  const Case cases[] = {
      {"no answer", "timeout", "", kTeamCall, "Failed to receive calendar data."},
      {"body lost", "", "connection reset", kTeamCall, "Could not read response body."},
      {"malformed JSON", "", "", "[{\"summary\": ", "Error parsing JSON calendar data."},
      {"not RFC 3339", "", "",
       R"([{"start": {"dateTime": "2024-03-05 11:00"}, "end": {"dateTime": "2024-03-05T12:00:00Z"}}])",
       "Error parsing JSON calendar data."},
  };
  // Runs with commit, so the unchanged 2h estimate shows that no fatal path writes predictions.
  std::string id = Queue("Write report", kFlagPrio | kFlagEstimate, 1, 0, 2h);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    receive_error_ = c.receive_error;
    body_error_ = c.body_error;
    body_ = c.body;
    output_.clear();
    auto got = Run(false, true);
    ASSERT_FALSE(got);
    EXPECT_EQ(c.message, got.error().Message);
    EXPECT_FALSE(got.error().Cause.text.empty());
    EXPECT_EQ(std::string(kUrl) + "\n", output_);
    // Counted across all cases, so it stays 0 only if no case reached the question.
    EXPECT_EQ(0, answers_read_);
    EXPECT_EQ(2h, EstimateOf(id));
  }
}

TEST_F(ScheduleDayTest, TheServersTextInAFailureHasNoControlCharacters) {
  // The invalid dateTime carries control characters that the decode error quotes back.
  body_ = R"([{"start": {"dateTime": "\u001b]0;owned\u0007\u009b"}}])";
  auto got = Run();
  ASSERT_FALSE(got);
  EXPECT_EQ(std::string::npos, got.error().Cause.text.find_first_of("\x1b\x07"));
  EXPECT_EQ(std::string::npos, got.error().Cause.text.find("\xc2\x9b"));
}

TEST_F(ScheduleDayTest, APredictionFailureEndsTheCommandAsAFailure) {
  Queue("Unestimated", kFlagPrio, 1);
  predict_error_ = "sql: no rows in result set";
  EXPECT_EQ(1, Run());
  // Nothing beyond the address is printed and the question is never asked.
  EXPECT_EQ(std::string(kUrl) + "\n", output_);
  EXPECT_EQ(0, answers_read_);
}

TEST(IsYes, AcceptsOnlyYInEitherCase) {
  for (const char* answer : {"y\n", "Y\n", "y", "y\n\n"}) {
    SCOPED_TRACE(answer);
    EXPECT_TRUE(IsYes(answer));
  }
  for (const char* answer : {"yes\n", "", "\n", " y\n", "y \n", "y\r\n", "n\n"}) {
    SCOPED_TRACE(answer);
    EXPECT_FALSE(IsYes(answer));
  }
}

}  // namespace
}  // namespace vintu::interactions::scheduler
