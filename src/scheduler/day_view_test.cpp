/*
 * Checks the exact text of the day view: one box per plan entry without the marker, wrapping,
 * padding counted in code points, control characters shown as U+FFFD, and the list of unplanned
 * items.
 */
#include "scheduler/day_view.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vintu::display {
namespace {

using libs::scheduler::AbstractEvent;
using wire::ParseRFC3339;

AbstractEvent Entry(const std::string& summary, const char* start, const char* end) {
  // The parse result is dereferenced without a check, so every time string here must be valid RFC
  // 3339.
  return AbstractEvent{summary, *ParseRFC3339(start), *ParseRFC3339(end)};
}

// The day-end marker that closes every plan; it is left out of the drawing.
const AbstractEvent kMarker = Entry("", "2024-03-05T17:00:00Z", "2024-03-05T17:01:00Z");

TEST(DisplayAbstractEvents, DrawsOneBoxPerEntryWithoutTheMarker) {
  std::vector<AbstractEvent> plan = {
      Entry("Write report", "2024-03-05T09:00:00Z", "2024-03-05T11:00:00Z"),
      Entry("Team call", "2024-03-05T11:00:00Z", "2024-03-05T11:30:00Z"),
      kMarker,
  };
  EXPECT_EQ(
      "+----------------------------------------+\n"
      "|Write report                            |\n"
      "|9:00AM - 11:00AM                        |\n"
      "+----------------------------------------+\n"
      "|Team call                               |\n"
      "|11:00AM - 11:30AM                       |\n"
      "+----------------------------------------+",
      DisplayAbstractEvents(plan));
}

TEST(DisplayAbstractEvents, APlanOfOnlyTheMarkerShowsNothing) {
  EXPECT_EQ("", DisplayAbstractEvents({kMarker}));
  EXPECT_EQ("", DisplayAbstractEvents({}));
}

TEST(DisplayAbstractEvents, WrapsLongSummariesAtFortyBytes) {
  std::vector<AbstractEvent> plan = {
      Entry("Quarterly planning meeting with the whole engineering department",
            "2024-03-05T13:05:00+05:30", "2024-03-05T14:00:00.5+05:30"),
      Entry(std::string(41, 'x'), "2024-03-05T00:00:00Z", "2024-03-05T12:00:00Z"),
      Entry("", "2024-03-05T12:00:00Z", "2024-03-05T12:15:00Z"),
      kMarker,
  };
  // The first summary breaks between words, and the 41 x's have no space, so the wrapper splits
  // them into 40 and 1. Times show in each entry's own offset (+05:30 gives 1:05PM), and the half
  // second at 2:00PM is not shown. An empty summary still gives one blank framed line.
  EXPECT_EQ(
      "+----------------------------------------+\n"
      "|Quarterly planning meeting with the     |\n"
      "|whole engineering department            |\n"
      "|1:05PM - 2:00PM                         |\n"
      "+----------------------------------------+\n"
      "|xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx|\n"
      "|x                                       |\n"
      "|12:00AM - 12:00PM                       |\n"
      "+----------------------------------------+\n"
      "|                                        |\n"
      "|12:00PM - 12:15PM                       |\n"
      "+----------------------------------------+",
      DisplayAbstractEvents(plan));
}

TEST(DisplayAbstractEvents, ShowsControlCharactersAsReplacements) {
  std::vector<AbstractEvent> plan = {
      Entry("Call\x1b[2J\x07 now\x7f\xc2\x9b[0m\xff", "2024-03-05T09:00:00Z",
            "2024-03-05T09:30:00Z"),
      Entry("a\tb\nc\rd Café ☕", "2024-03-05T09:30:00Z", "2024-03-05T10:00:00Z"),
      kMarker,
  };
  // Escape, bell, delete, the two-byte C1 control and the byte 0xff each become one U+FFFD, as do
  // tab, line feed and carriage return. Each replacement counts as one code point, so the first
  // line is 19 wide and gets 21 spaces.
  EXPECT_EQ(
      "+----------------------------------------+\n"
      "|Call\uFFFD[2J\uFFFD now\uFFFD\uFFFD[0m\uFFFD                     |\n"
      "|9:00AM - 9:30AM                         |\n"
      "+----------------------------------------+\n"
      "|a\uFFFDb\uFFFDc\uFFFDd Café ☕                          |\n"
      "|9:30AM - 10:00AM                        |\n"
      "+----------------------------------------+",
      DisplayAbstractEvents(plan));
}

TEST(CalLines, PadsToFortyCodePointsAndNeverCuts) {
  // The empty word leaves two spaces between a and b; "ééé" is 6 bytes but 3 code points, so it
  // gets 37 spaces; the 45 y's run past the frame uncut.
  EXPECT_EQ((std::vector<std::string>{
                "|a  b c                                  |",
                "|ééé                                     |",
                "|" + std::string(45, 'y') + "|",
            }),
            CalLines({{"a", "", "b", "c"}, {"ééé"}, {std::string(45, 'y')}}));
  EXPECT_TRUE(CalLines({}).empty());
}

TEST(DisplayNotPlanned, ListsEachItemWithItsLengthAndWhatIsLeftOfIt) {
  DisplayTree whole;
  whole.Title = "Review";
  DisplayTree part;
  part.Title = "Report\x1b";
  using namespace std::chrono_literals;
  EXPECT_EQ("", DisplayNotPlanned({}));
  // Review has Cursor 0, so only its length shows; Report has 75 of 120 minutes done, leaving
  // 45m0s, and its escape byte appears as the UTF-8 bytes of U+FFFD.
  EXPECT_EQ(
      "Not planned today:\n"
      "  Review (1h15m0s)\n"
      "  Report\xef\xbf\xbd (45m0s of 2h0m0s)\n",
      DisplayNotPlanned({libs::scheduler::PredictedItem{&whole, 0s, 75min},
                         libs::scheduler::PredictedItem{&part, 75min, 2h}}));
}

}  // namespace
}  // namespace vintu::display
