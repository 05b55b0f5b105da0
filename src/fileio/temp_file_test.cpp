/*
 * Tests TempFile and ReplacingWriter in a scratch directory. They cover exclusive creation that
 * draws again past existing files and symbolic links, the exact error texts, removal when the
 * owner goes unless kept, distinct names with the requested mode under a known umask, and
 * replacement of a file only at Commit. Draws feeds CreateWith fixed numbers, so each test knows
 * in advance which names it will meet.
 */
#include "fileio/temp_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fileio/fileio.h"
#include "testutil/scoped_temp_dir.h"

namespace vintu::fileio {
namespace {

using testutil::ReadFile;
using testutil::ScopedTempDir;
using testutil::WriteFile;

// Returns the numbers in order, then repeats the last one.
std::function<uint64_t()> Draws(std::vector<uint64_t> numbers) {
  // The count sits behind a shared_ptr because the lambda's call operator is const and
  // std::function may copy the lambda; every copy then advances the same count. With {7, 8, 9, 10}
  // the calls give 7, 8, 9, 10, 10, 10 and so on.
  auto next = std::make_shared<size_t>(0);
  return [numbers, next] { return numbers[std::min(numbers.size() - 1, (*next)++)]; };
}

// Names 7, 8 and 9 are taken by a link to an existing file, a dangling link and a plain file, so
// the first free name is t-10.
TEST(TempFile, NeverOpensAnExistingFileOrLink) {
  ScopedTempDir dir;
  WriteFile(dir.File("target"), "secret");
  ASSERT_EQ(0, symlink(dir.File("target").c_str(), dir.File("t-7").c_str()));
  ASSERT_EQ(0, symlink(dir.File("dangling").c_str(), dir.File("t-8").c_str()));
  WriteFile(dir.File("t-9"), "someone else's");

  auto file = TempFile::CreateWith(dir.path(), "t-", "my text", 0600, Draws({7, 8, 9, 10}));
  ASSERT_TRUE(file) << file.error().text;
  EXPECT_EQ(dir.File("t-10"), file->path());
  EXPECT_EQ("my text", ReadFile(file->path()));
  EXPECT_EQ("secret", ReadFile(dir.File("target")));
  // An open with O_CREAT that followed the dangling link t-8 would create "dangling". Its absence
  // shows the link was not followed.
  EXPECT_FALSE(std::filesystem::exists(dir.File("dangling")));
  EXPECT_EQ("someone else's", ReadFile(dir.File("t-9")));
}

// Draws({5}) repeats 5 forever, so every one of the kMaxNameDraws attempts hits the taken name and
// the file-exists error comes back. The foreign file keeps its content.
TEST(TempFile, CreationErrorsLeaveNothing) {
  ScopedTempDir dir;
  WriteFile(dir.File("t-5"), "taken");
  auto taken = TempFile::CreateWith(dir.path(), "t-", "x", 0600, Draws({5}));
  ASSERT_FALSE(taken);
  EXPECT_EQ("open " + dir.File("t-5") + ": file exists", taken.error().text);
  EXPECT_EQ("taken", ReadFile(dir.File("t-5")));

  // The error text carries the full path that was tried, built as dir, a slash, the prefix and the
  // number.
  auto missing = TempFile::CreateWith(dir.File("nosuch"), "t-", "x", 0600, Draws({1}));
  ASSERT_FALSE(missing);
  EXPECT_EQ("open " + dir.File("nosuch/t-1") + ": no such file or directory",
            missing.error().text);
}

TEST(TempFile, RemovedWhenItsOwnerGoesUnlessKept) {
  ScopedTempDir dir;
  std::string removed_path, kept_path;
  {
    auto removed = TempFile::Create(dir.path(), "t-", "a", 0600);
    auto kept = TempFile::Create(dir.path(), "t-", "b", 0600);
    ASSERT_TRUE(removed && kept);
    removed_path = removed->path();
    kept_path = kept->path();
    kept->Keep();
    // The check after the move shows that the move itself removes nothing. Only the end of the
    // scope does.
    TempFile moved = std::move(*removed);  // ownership moves with the object
    EXPECT_TRUE(std::filesystem::exists(removed_path));
  }
  EXPECT_FALSE(std::filesystem::exists(removed_path));
  EXPECT_EQ("b", ReadFile(kept_path));

  // Empty content is accepted. The file is then unlinked behind the object's back, so Remove
  // reports the system's reason with the path.
  auto gone = TempFile::Create(dir.path(), "t-", "", 0600);
  ASSERT_TRUE(gone);
  ASSERT_EQ(0, unlink(gone->path().c_str()));
  auto again = gone->Remove();
  ASSERT_FALSE(again);
  EXPECT_EQ("remove " + gone->path() + ": no such file or directory", again.error().text);
}

// Umask 022 clears no bit of 0600, so the stored mode must equal 0600 exactly. Every file is kept
// alive in `files`, so each earlier name is still taken when the next one is drawn.
TEST(TempFile, NamesComeFromTheRandomSourceAndModeIsAsAsked) {
  ScopedTempDir dir;
  mode_t old_mask = umask(022);
  std::set<std::string> names;
  std::vector<TempFile> files;
  for (int i = 0; i < 30; ++i) {
    auto file = TempFile::Create(dir.path(), "vintu-", "x", 0600);
    ASSERT_TRUE(file) << file.error().text;
    names.insert(file->path());
    struct stat st {};
    ASSERT_EQ(0, stat(file->path().c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777u);
    files.push_back(std::move(*file));
  }
  umask(old_mask);
  EXPECT_EQ(30u, names.size());
}

// A file written in pieces appears whole at Commit; a writer dropped before
// leaves the old file and nothing beside it.
TEST(ReplacingWriter, TheFileIsReplacedAtCommitAndOnlyThen) {
  ScopedTempDir dir;
  const std::string path = dir.File("out.json");
  WriteFile(path, "old");
  {
    auto dropped = ReplacingWriter::Open(path, 0600);
    ASSERT_TRUE(dropped) << dropped.error().text;
    ASSERT_TRUE(dropped->Write("never "));
    EXPECT_EQ("old", ReadFile(path));
  }
  auto writer = ReplacingWriter::Open(path, 0600);
  ASSERT_TRUE(writer) << writer.error().text;
  ASSERT_TRUE(writer->Write("first, "));
  ASSERT_TRUE(writer->Write("second"));
  EXPECT_EQ("old", ReadFile(path));
  ASSERT_TRUE(writer->Commit());
  EXPECT_EQ("first, second", ReadFile(path));
  // After Commit the writer refuses further writes and a second Commit.
  EXPECT_FALSE(writer->Write("late"));
  EXPECT_FALSE(writer->Commit());
  // The directory listing shows that neither writer left a temporary file beside out.json.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(std::vector<std::string>{"out.json"}, names);
}

}  // namespace
}  // namespace vintu::fileio
