/*
 * Tests the config file's encoding and decoding, key matching, merging rules, first-run creation,
 * editor choice, day hours and saving, each in a fresh temporary working directory.
 */
#include "config/config.h"

#include <sys/stat.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "config/config_toml.h"
#include "testutil/scoped_chdir.h"
#include "testutil/scoped_env.h"
#include "testutil/scoped_temp_dir.h"

namespace vintu::config {
namespace {

using testutil::ReadFile;
using testutil::WriteFile;

// This is the exact text for the defaults with editor 'nano': keys in record order, strings in
// single quotes, and a blank line before [Security].
constexpr char kDefaultText[] =
    "database = 'database.db'\n"
    "editor = 'nano'\n"
    "log_level = 3\n"
    "parent_height = 5\n"
    "child_depth = 5\n"
    "days_per_week = 7\n"
    "hours_per_day = 24\n"
    "default_tree_order = 'desc'\n"
    "day_start = 9\n"
    "day_end = 5\n"
    "integrity_check_every = 500\n"
    "journal_entries = 1000\n"
    "\n"
    "[Security]\n"
    "public_key_fingerprint = ''\n"
    "private_key_location = ''\n"
    "email = ''\n";

// Members are built in order, so the temporary directory exists before the chdir into it, and
// SetUp stops the test if that chdir failed.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(cwd_.ok()); }

  testutil::ScopedTempDir dir_;
  testutil::ScopedChdir cwd_{dir_.path()};
};

TEST_F(ConfigTest, EncodesKeysInRecordOrderWithLiteralStrings) {
  Config c = DefaultConfig();
  c.Editor = "nano";
  EXPECT_EQ(kDefaultText, EncodeConfig(c));
}

TEST_F(ConfigTest, EncodedTextReadsBackUnchangedWhateverTheStrings) {
  Config c = DefaultConfig();
  // Quotes, backslashes, newline and tab must survive encoding, and the test passes only if
  // decoding gives back an equal record.
  c.Editor = "it's \"quoted\"\\ and\nnewline\ttab";
  c.Security.Email = "me@example.com";
  c.Security.PrivateKeyLocation = "/home/me/.ssh/id_ed25519";
  auto back = DecodeConfig(EncodeConfig(c));
  ASSERT_TRUE(back) << back.error().text;
  EXPECT_EQ(c, *back);
}

TEST_F(ConfigTest, DecodeMatchesKeysCaseInsensitivelyAndIgnoresUnknownOnes) {
  auto c = DecodeConfig(
      "LOG_LEVEL = 1\nunknown = 'x'\n[security]\nEmail = 'a@b'\n");
  ASSERT_TRUE(c) << c.error().text;
  EXPECT_EQ(1, c->LogLevel);
  EXPECT_EQ("a@b", c->Security.Email);
  EXPECT_EQ("", c->DBFilePath);
}

TEST_F(ConfigTest, DecodeRejectsBadSyntaxAndWrongTypes) {
  // Each text fails on syntax or type: an unclosed array, a string for an integer, an integer for
  // a string, a value where a table goes, and a float for an integer.
  for (const char* text : {"x = [", "log_level = 'three'", "editor = 3", "Security = 1",
                           "log_level = 1.5"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(DecodeConfig(text));
  }
}

TEST_F(ConfigTest, MergeTakesDefaultsForZeroAndEmptyValues) {
  Config loaded;
  // 0 and "" fall back to the defaults, but -2 is kept. "DESC" is kept too, and it fails
  // DescOrder's case-sensitive test.
  loaded.LogLevel = 0;
  loaded.ChildDepth = -2;
  loaded.DefaultTreeOrdering = "DESC";
  loaded.Security.Email = "e";
  Config merged = MergeConfigs(DefaultConfig(), loaded);
  EXPECT_EQ(3, merged.LogLevel);
  EXPECT_EQ(-2, merged.ChildDepth);
  EXPECT_EQ(5, merged.ParentHeight);
  EXPECT_EQ("database.db", merged.DBFilePath);
  EXPECT_EQ("e", merged.Security.Email);
  EXPECT_FALSE(merged.DescOrder());
  EXPECT_TRUE(DefaultConfig().DescOrder());
}

TEST_F(ConfigTest, FirstLoadCreatesTheFileWithTheEditorFromTheEnvironment) {
  // EDITOR is set only around the first load, the one that writes the file, and the second load
  // must still agree with it.
  setenv("EDITOR", "code -w", 1);
  auto loaded = LoadConfig();
  unsetenv("EDITOR");
  ASSERT_TRUE(loaded) << loaded.error().text;
  EXPECT_EQ(
      "Config file did not exist, so it has been created.\n"
      "Config was initialize with the editor code -w. Edit the config.toml to change your "
      "desired editor when writing item descriptions.\n",
      loaded->Notice);
  EXPECT_NE(std::string::npos, ReadFile("config.toml").find("editor = 'code -w'\n"));
  EXPECT_EQ("code -w", loaded->Settings.Editor);
  // The next load finds the file and says nothing.
  auto again = LoadConfig();
  ASSERT_TRUE(again);
  EXPECT_EQ("", again->Notice);
  EXPECT_EQ(loaded->Settings, again->Settings);
  struct stat info {};
  ASSERT_EQ(0, stat("config.toml", &info));
  // umask cannot be read without setting it, so the test sets it and then restores the old mask to
  // compare the file's mode with 0666 less the mask.
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(0666u & ~mask, info.st_mode & 0777u);
}

TEST_F(ConfigTest, PartialFileKeepsItsValuesAndLeavesTheEditorEmpty) {
  WriteFile("config.toml", "log_level = 1\n");
  auto loaded = LoadConfig();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(1, loaded->Settings.LogLevel);
  EXPECT_EQ(5, loaded->Settings.ChildDepth);
  // With a file already present nothing is created, so the editor stays empty, as in the defaults.
  EXPECT_EQ("", loaded->Settings.Editor);
}

TEST_F(ConfigTest, BrokenFileIsReportedAndLeftUntouched) {
  WriteFile("config.toml", "log_level = [\n");
  // Decoding fails before anything is written, so the broken text is still on disk.
  EXPECT_FALSE(LoadConfig());
  EXPECT_EQ("log_level = [\n", ReadFile("config.toml"));
}

TEST_F(ConfigTest, TheDefaultEditorComesFromTheEnvironment) {
  // PATH points nowhere, so no installed editor gets in the way of the nano fallback.
  testutil::ScopedEnv path("PATH", "/nonexistent");  // no editor to fall back on
  testutil::ScopedEnv visual("VISUAL", nullptr);
  testutil::ScopedEnv editor("EDITOR", nullptr);
  EXPECT_EQ("nano", GetDefaultEditor());
  setenv("EDITOR", "", 1);
  EXPECT_EQ("nano", GetDefaultEditor());
  setenv("EDITOR", "vim", 1);
  EXPECT_EQ("vim", GetDefaultEditor());
  setenv("VISUAL", "emacs", 1);
  EXPECT_EQ("emacs", GetDefaultEditor());
}

TEST_F(ConfigTest, WithoutVisualOrEditorDebiansEditorsAreTriedOnThePath) {
  testutil::ScopedEnv visual("VISUAL", nullptr);
  testutil::ScopedEnv editor("EDITOR", nullptr);
  testutil::ScopedTempDir bin;
  testutil::ScopedEnv path("PATH", ("/nonexistent:" + bin.path()).c_str());
  struct Case {
    const char* file;
    mode_t mode;
    const char* want;
  };
  // The rows run in order on one directory: a 0644 file is ignored, the same file made 0755 is
  // found, and an added executable "editor" then wins over it.
  const Case cases[] = {
      {"sensible-editor", 0644, "nano"},  // not executable
      {"sensible-editor", 0755, "sensible-editor"},
      {"editor", 0755, "editor"},  // preferred once both exist
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.mode));
    testutil::WriteFile(bin.File(c.file), "#!/bin/sh\n");
    ASSERT_EQ(0, chmod(bin.File(c.file).c_str(), c.mode));
    EXPECT_EQ(c.want, GetDefaultEditor());
  }
}

TEST_F(ConfigTest, DayHoursRollOverLikeCalendarNormalisation) {
  Config c = DefaultConfig();
  // Hour 24 normalises to tomorrow's midnight, exactly 24 hours after today's hour 0.
  EXPECT_LT(DayEndToday(c), DayStartToday(c));  // 05:00 before 09:00 with the defaults
  c.DayStart = 0;
  c.DayEnd = 24;
  EXPECT_EQ(std::chrono::hours(24), DayEndToday(c) - DayStartToday(c));
}

TEST_F(ConfigTest, SaveConfigReplacesTheFile) {
  Config c = DefaultConfig();
  c.Security.Email = "new@example.com";
  ASSERT_TRUE(SaveConfig(c));
  // The written file alone, decoded without merging, must give back the exact record.
  auto back = DecodeConfig(ReadFile("config.toml"));
  ASSERT_TRUE(back);
  EXPECT_EQ(c, *back);
}

TEST_F(ConfigTest, FailedSaveIsAnError) {
  ASSERT_EQ(0, mkdir("config.toml", 0755));  // a directory cannot be replaced by a file
  Config c = DefaultConfig();
  c.Security.Email = "lost@example.com";
  EXPECT_FALSE(SaveConfig(c));
}

}  // namespace
}  // namespace vintu::config
