/*
 * Tests MoveAside against real files in a scoped temporary directory. One case checks numbering
 * past a taken backup and the carrying of companion files. The other checks that a missing file
 * leaves everything untouched, a would-be companion included.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "fileio/backup.h"
#include "testutil/scoped_temp_dir.h"

namespace vintu::fileio {
namespace {

using testutil::ReadFile;
using testutil::ScopedTempDir;
using testutil::WriteFile;

TEST(MoveAside, TakesTheFirstFreeNumberAndMovesTheCompanionsAlong) {
  ScopedTempDir dir;
  const std::string db = dir.File("database.db");
  WriteFile(db, "pages");
  WriteFile(db + "-journal", "hot journal");
  // With ".~1~" already present the first free number is 2, so the backup must land at ".~2~"
  // while ".~1~" keeps its text.
  WriteFile(db + ".~1~", "an older backup");  // taken: never replaced
  auto moved = MoveAside(db, {"-journal", "-wal"});
  ASSERT_TRUE(moved) << moved.error().text;
  ASSERT_TRUE(*moved);
  EXPECT_EQ(db + ".~2~", **moved);
  EXPECT_EQ("pages", ReadFile(db + ".~2~"));
  EXPECT_EQ("hot journal", ReadFile(db + ".~2~-journal"));
  EXPECT_EQ("an older backup", ReadFile(db + ".~1~"));
  EXPECT_FALSE(std::filesystem::exists(db));
  EXPECT_FALSE(std::filesystem::exists(db + "-journal"));
  // No "-wal" file existed, so none appears under the backup name: a listed suffix is skipped when
  // its file is absent.
  EXPECT_FALSE(std::filesystem::exists(db + ".~2~-wal"));
}

TEST(MoveAside, LeavesEverythingAloneWhenTheFileIsMissing) {
  ScopedTempDir dir;
  WriteFile(dir.File("config.toml-journal"), "not a companion of anything");
  auto moved = MoveAside(dir.File("config.toml"), {"-journal"});
  ASSERT_TRUE(moved) << moved.error().text;
  EXPECT_FALSE(*moved);
  EXPECT_FALSE(std::filesystem::exists(dir.File("config.toml.~1~")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("config.toml-journal")));
}

}  // namespace
}  // namespace vintu::fileio
