/*
 * Tests the description's temporary file through the internal entry points, where the directory
 * and the sequence of numbers are fixed, so that names already in use can be set up beforehand.
 * ScopedTmpdir changes TMPDIR in the process environment for one scope, and Draws gives a scripted
 * sequence of numbers.
 */
#include "interactions/desc/temp_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interactions/desc/temp_file_internal.h"
#include "testutil/scoped_temp_dir.h"

namespace vintu::interactions::desc {
namespace {

using testutil::ReadFile;
using testutil::ScopedTempDir;
using testutil::WriteFile;

// Sets TMPDIR for the scope (unsets it for nullopt) and restores it after.
class ScopedTmpdir {
 public:
  explicit ScopedTmpdir(std::optional<std::string> value) {
    // The old value is saved before it is changed, so the destructor can put it back, or unset it
    // if there was none.
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    if (value)
      setenv("TMPDIR", value->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  ~ScopedTmpdir() {
    if (old_)
      setenv("TMPDIR", old_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> old_;
};

// Returns the numbers in order, then repeats the last one.
std::function<int()> Draws(std::vector<int> numbers) {
  // The counter is shared, so copies of the returned function all advance the same position.
  auto next = std::make_shared<size_t>(0);
  // The index is clamped to the last element, so Draws({5}) yields 5 on every call.
  return [numbers, next] { return numbers[std::min(numbers.size() - 1, (*next)++)]; };
}

// Names 7 to 9 are taken by a link to a file, a dangling link and a plain file, so the only free
// name is vintu-10.
TEST(DescTempFile, NeverOpensAnExistingFileOrLink) {
  ScopedTempDir dir;
  WriteFile(dir.File("target"), "secret");
  ASSERT_EQ(0, symlink(dir.File("target").c_str(), dir.File("vintu-7").c_str()));
  ASSERT_EQ(0, symlink(dir.File("dangling").c_str(), dir.File("vintu-8").c_str()));
  WriteFile(dir.File("vintu-9"), "someone else's");

  auto path = createDescTempFile("my text", dir.path(), Draws({7, 8, 9, 10}));
  ASSERT_TRUE(path) << path.error().text;
  EXPECT_EQ(dir.File("vintu-10"), *path);
  EXPECT_EQ("my text", ReadFile(*path));
  EXPECT_EQ("secret", ReadFile(dir.File("target")));
  // A create that followed the dangling link would have made this file.
  EXPECT_FALSE(std::filesystem::exists(dir.File("dangling")));
  EXPECT_EQ("someone else's", ReadFile(dir.File("vintu-9")));
}

TEST(DescTempFile, CreationErrorsAreReturned) {
  ScopedTempDir dir;
  WriteFile(dir.File("vintu-5"), "taken");
  // With the single number 5 repeated, every try collides, and the open error of the taken name is
  // returned.
  auto taken = createDescTempFile("x", dir.path(), Draws({5}));
  ASSERT_FALSE(taken);
  EXPECT_EQ("open " + dir.File("vintu-5") + ": file exists", taken.error().text);
  EXPECT_EQ("taken", ReadFile(dir.File("vintu-5")));

  // A missing directory fails on the first candidate, and the error names that path.
  auto missing = createDescTempFile("x", dir.File("nosuch"), Draws({1}));
  ASSERT_FALSE(missing);
  EXPECT_EQ("open " + dir.File("nosuch/vintu-1") + ": no such file or directory",
            missing.error().text);
}

TEST(DescTempFile, HoldsTheTextWithModeFromUmask) {
  ScopedTempDir dir;
  mode_t old_mask = umask(022);
  for (std::string text : {std::string(""), std::string("line\r\nnext\n")}) {
    SCOPED_TRACE(text);
    // The number drawn is the text length, so the two files are vintu-0 and vintu-11
    // ("line\r\nnext\n" has 11 bytes).
    auto path = createDescTempFile(text, dir.path(), Draws({static_cast<int>(text.size())}));
    ASSERT_TRUE(path) << path.error().text;
    EXPECT_EQ(text, ReadFile(*path));
    struct stat st {};
    ASSERT_EQ(0, stat(path->c_str(), &st));
    // With umask 022 set above, the permission bits checked are 0644.
    EXPECT_EQ(0644u, st.st_mode & 0777u);
  }
  umask(old_mask);
}

TEST(DescTempFile, DirectoryIsTmpdirOrTmp) {
  ScopedTempDir dir;
  {
    ScopedTmpdir env(dir.path());
    EXPECT_EQ(dir.path(), descTempDir());
    auto path = DescTempFile("x");
    ASSERT_TRUE(path) << path.error().text;
    std::string name = std::filesystem::path(*path).filename().string();
    EXPECT_EQ(dir.path(), std::filesystem::path(*path).parent_path().string());
    ASSERT_EQ("vintu-", name.substr(0, 6));
    int number = std::stoi(name.substr(6));
    EXPECT_GE(number, 0);
    // Generated numbers are expected in the range 0 to 65535.
    EXPECT_LT(number, 65536);
  }
  // An unset TMPDIR and an empty one both fall back to "/tmp".
  for (auto value : {std::optional<std::string>(), std::optional<std::string>("")}) {
    ScopedTmpdir env(value);
    EXPECT_EQ("/tmp", descTempDir());
  }
}

}  // namespace
}  // namespace vintu::interactions::desc
