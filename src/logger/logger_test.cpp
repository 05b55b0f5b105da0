/*
 * Tests the parts of the log line (clock text, field order and quoting, level tags), the signed
 * 8-bit wrap of the configured level, and that Fatal returns kFatalStatus whether or not its line
 * is written.
 */
#include "logger/logger.h"

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "logger/logger_internal.h"

namespace vintu::logger {
namespace {

std::time_t LocalTimeAt(int hour, int minute) {
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 15;
  t.tm_hour = hour;
  t.tm_min = minute;
  // A tm_isdst of -1 lets mktime decide daylight saving itself, so the hour and minute come back
  // unchanged when ClockText converts to local time.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

TEST(LogLine, ClockIsHourMinuteAndHalfOfDay) {
  EXPECT_EQ("3:04PM", ClockText(LocalTimeAt(15, 4)));
  EXPECT_EQ("12:05AM", ClockText(LocalTimeAt(0, 5)));
  EXPECT_EQ("12:00PM", ClockText(LocalTimeAt(12, 0)));
  EXPECT_EQ("11:59AM", ClockText(LocalTimeAt(11, 59)));
}

TEST(LogLine, FieldsFollowTheMessageWithTheErrorFirstAndQuotedWhenNeeded) {
  EXPECT_EQ("Invalid priority. error=\"invalid priority: value must be a positive integer\" n=3",
            FormatEvent("Invalid priority.", {{"n", "3"},
                                             {"error", "invalid priority: value must be a positive integer"}}));
  EXPECT_EQ("plain", FieldValue("plain"));
  EXPECT_EQ("\"\"", FieldValue(""));
  EXPECT_EQ("\"a\\\"b\\nc\"", FieldValue("a\"b\nc"));
}

TEST(LogLine, TagsAreThreeLetters) {
  EXPECT_EQ("TRC", TagText(spdlog::level::trace));
  EXPECT_EQ("WRN", TagText(spdlog::level::warn));
  EXPECT_EQ("FTL", TagText(spdlog::level::critical));
}

TEST(Level, ConfiguredValueIsASignedEightBitNumber) {
  logger::Setup(3);
  EXPECT_FALSE(Enabled(Level::kWarn));
  EXPECT_TRUE(Enabled(Level::kError));
  logger::Setup(-1);
  EXPECT_TRUE(Enabled(Level::kTrace));
  logger::Setup(300);  // wraps to 44: nothing passes
  EXPECT_FALSE(Enabled(Level::kPanic));
  logger::Setup(256 + 1);  // wraps to 1
  EXPECT_TRUE(Enabled(Level::kInfo));
  EXPECT_FALSE(Enabled(Level::kDebug));
  // Puts the level back to kError, the level the logger has before any Setup, for the tests that
  // follow.
  logger::Setup(3);
}

TEST(Fatal, ReturnsStatusOneAndIsRememberedEvenWhenFiltered) {
  // Level 7 is above kFatal's 4, so Fatal writes nothing yet still returns kFatalStatus, which
  // ExitStatus maps to 1.
  logger::Setup(7);
  testing::internal::CaptureStderr();
  EXPECT_EQ(kFatalStatus, Fatal("boom"));
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  EXPECT_EQ(1, ExitStatus(kFatalStatus));
  logger::Setup(3);
  testing::internal::CaptureStderr();
  EXPECT_EQ(kFatalStatus, Fatal("boom", Error{ErrorCode::kOther, "why"}));
  // Only the tag and message are searched for, as the line starts with the current local clock
  // time.
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("FTL boom"));
}

}  // namespace
}  // namespace vintu::logger
