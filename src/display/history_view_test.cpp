/*
 * Checks the history and undo lines in a fixed local zone: right-aligned numbers, singular and
 * plural rows, undo lists, and a control byte replaced while shell quoting is kept as typed.
 */
#include <gtest/gtest.h>

#include "display/history_view.h"
#include "testutil/scoped_time_zone.h"

namespace vintu::display {
namespace {

TEST(HistoryView, OneLinePerEntryWithItsRowsWhatItUndidAndWhetherItIsUndone) {
  // The zone puts local time one hour ahead of UTC, as the expected 13:00 for noon shows.
  testutil::ScopedTimeZone zone("VTZ-01");
  const Time noon = FromUnixSeconds(1735732800);  // 2025-01-01 12:00:00 UTC
  std::vector<JournalEntry> entries = {
      {12, noon + std::chrono::seconds(65), "undo 2", 9, false, {11, 10}},
      {11, noon, "del -R \x1b[2Jx", 1, true, {}},
      {9, noon, "add -t 'It'\\''s'", 3, true, {}},
  };
  // Entry 9 is padded to the two-digit width of 12, so its line starts with three spaces.
  EXPECT_EQ(
      "  12  2025-01-01 13:01:05  undo 2  (9 rows, undid 11, 10)\n"
      "  11  2025-01-01 13:00:00  del -R \xef\xbf\xbd[2Jx  (1 row, undone)\n"
      "   9  2025-01-01 13:00:00  add -t 'It'\\''s'  (3 rows, undone)\n",
      RenderHistory(entries));
  EXPECT_EQ("", RenderHistory({}));
  EXPECT_EQ("Undid: undo 2 (2025-01-01 13:01:05)\n", RenderUndone(entries[0]));
}

}  // namespace
}  // namespace vintu::display
