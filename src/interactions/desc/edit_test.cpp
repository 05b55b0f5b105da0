/*
 * Tests EditDesc end to end on a fixture database, with a small shell script serving as the editor
 * and TMPDIR pointed at a private directory so the temporary files left behind can be listed. The
 * cases cover bytes stored unchanged, an editor setting with an argument, an editor that fails,
 * one that cannot start, a description the store refuses and a temporary directory that does not
 * exist.
 */
#include "interactions/desc/edit.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config.h"
#include "store/tree/tree.h"
#include "testutil/database_test.h"
#include "testutil/scoped_temp_dir.h"

namespace vintu::interactions::desc {
namespace {

using testutil::ReadFile;
using testutil::ScopedTempDir;
using testutil::WriteFile;

// A fixed id, so that Desc() can query the item's row directly.
constexpr char kItem[] = "0b7c5a52-8f0e-4f43-9d7e-6a1f0c1d2e3f";

// An item whose description is "old", TMPDIR pointing at tmp_, and the
// editor setting pointing at a script of the test's choosing.
class EditDescTest : public testutil::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // The previous TMPDIR is saved so TearDown can put it back, or unset it when there was none.
    if (const char* old = std::getenv("TMPDIR")) old_tmpdir_ = old;
    setenv("TMPDIR", tmp_.path().c_str(), 1);
    AddressSpaceRecord address;
    address.Id = kItem;
    address.ParentId = you_id();
    TreeRecord item;
    item.Title = "item";
    item.Desc = "old";
    ASSERT_TRUE(store::tree::CreateNode(tx(), address, item));
    // Stores "old" in the descs row that Desc() reads, so each test starts from a known
    // description.
    ASSERT_TRUE(store::tree::UpdateDesc(tx(), kItem, item.Desc));
  }
  void TearDown() override {
    if (old_tmpdir_)
      setenv("TMPDIR", old_tmpdir_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

  // Sets the editor to `program` (a script with `body` unless empty) + `args`.
  void UseEditor(const std::string& body, const std::string& args = "") {
    // Each call rewrites the same script, so each case of a test replaces the previous case's
    // editor.
    std::string path = scripts_.File("editor.sh");
    WriteFile(path, "#!/bin/sh\n" + body + "\n");
    chmod(path.c_str(), 0755);
    // `args` is appended as written, so it must begin with a space: the command is split at each
    // single space.
    SetEditor(path + args);
  }
  void SetEditor(const std::string& editor) { editor_ = editor; }
  std::string editor_;  // the editor command of the test

  std::vector<std::string> TempFiles() const {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(tmp_.path())) {
      files.push_back(entry.path().string());
    }
    return files;
  }
  std::string Desc() {
    return QueryText("SELECT \"desc\" FROM descs WHERE id = $1", {kItem});
  }

  ScopedTempDir scripts_;
  ScopedTempDir tmp_;
  std::optional<std::string> old_tmpdir_;
};

TEST_F(EditDescTest, StoresTheSavedBytesAndRemovesTheFile) {
  struct Case {
    const char* body;
    const char* want;
  };
  // Line endings are stored as saved, an emptied file gives an empty description, and the third
  // script shows that the editor sees the description passed in, "old".
  const Case cases[] = {
      {"printf 'one\\r\\ntwo\\r\\n' > \"$1\"", "one\r\ntwo\r\n"},
      {": > \"$1\"", ""},
      {"c=$(cat \"$1\"); printf '[%s]' \"$c\" > \"$1\"", "[old]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    UseEditor(c.body);
    EditOutcome got = EditDesc(db(), kItem, "old", editor_);
    EXPECT_EQ("", got.message);
    EXPECT_EQ(0, got.exit_status);
    EXPECT_EQ(c.want, Desc());
    EXPECT_TRUE(TempFiles().empty());
  }
}

TEST_F(EditDescTest, EditorSettingWithAnArgument) {
  // The editor gets "--flag" and then the file path, so $# is 2, $1 is the flag and the script
  // writes to $2.
  UseEditor("printf '%s:%s' \"$#\" \"$1\" > \"$2\"", " --flag");
  EditOutcome got = EditDesc(db(), kItem, "", editor_);
  EXPECT_EQ(0, got.exit_status) << got.message;
  EXPECT_EQ("2:--flag", Desc());
}

TEST_F(EditDescTest, FailedEditorKeepsDescriptionAndFile) {
  UseEditor("printf 'draft' > \"$1\"; exit 3");
  EditOutcome got = EditDesc(db(), kItem, "old", editor_);
  auto files = TempFiles();
  ASSERT_EQ(1u, files.size());
  EXPECT_EQ("Cannot open editor: exit status 3\nYour text is kept in " + files[0] + "\n",
            got.message);
  EXPECT_EQ(1, got.exit_status);
  EXPECT_EQ("old", Desc());
  EXPECT_EQ("draft", ReadFile(files[0]));
  struct stat st {};
  ASSERT_EQ(0, stat(files[0].c_str(), &st));
  // The kept file must still be readable and writable only by its owner.
  EXPECT_EQ(0600u, st.st_mode & 0777u);
}

TEST_F(EditDescTest, EditorThatCannotStartLeavesNoFile) {
  struct Case {
    std::string editor;
    std::string want;
  };
  // An empty setting splits into one empty program name, which fails the same way as a program
  // missing from PATH.
  const Case cases[] = {
      {"vintu-no-such-editor",
       "Cannot start editor command: exec: \"vintu-no-such-editor\": executable file not "
       "found in $PATH; set editor in config.toml to an installed editor\n"},
      {"",
       "Cannot start editor command: exec: \"\": executable file not found in $PATH; set "
       "editor in config.toml to an installed editor\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.editor);
    SetEditor(c.editor);
    EditOutcome got = EditDesc(db(), kItem, "old", editor_);
    EXPECT_EQ(c.want, got.message);
    EXPECT_EQ(1, got.exit_status);
    EXPECT_EQ("old", Desc());
    EXPECT_TRUE(TempFiles().empty());
  }
}

TEST_F(EditDescTest, DescriptionThatCannotBeStoredKeepsTheFile) {
  // The trigger makes the description update abort with "refused", which reaches the message as
  // the store error's text.
  QueryText(
      "CREATE TRIGGER refuse BEFORE UPDATE ON descs BEGIN SELECT RAISE(ABORT, 'refused'); END");
  UseEditor("printf 'new' > \"$1\"");
  EditOutcome got = EditDesc(db(), kItem, "old", editor_);
  auto files = TempFiles();
  ASSERT_EQ(1u, files.size());
  EXPECT_EQ("Cannot attach description to task: refused\nYour text is kept in " + files[0] + "\n",
            got.message);
  EXPECT_EQ(1, got.exit_status);
  EXPECT_EQ("new", ReadFile(files[0]));
}

TEST_F(EditDescTest, TempFileThatCannotBeWritten) {
  setenv("TMPDIR", tmp_.File("nosuch").c_str(), 1);
  UseEditor("exit 0");
  EditOutcome got = EditDesc(db(), kItem, "old", editor_);
  EXPECT_EQ(1, got.exit_status);
  // The name after "vintu-" is not compared; only the message's start and its error ending are.
  EXPECT_TRUE(
      got.message.starts_with("Could not write tmp file: open " + tmp_.File("nosuch/vintu-")))
      << got.message;
  EXPECT_TRUE(got.message.ends_with(": no such file or directory\n")) << got.message;
}

TEST_F(EditDescTest, AFailedEditorEndsTheCommandWithStatusOne) {
  // An editor that exits non-zero without writing anything still gives status 1.
  UseEditor("exit 3");
  EXPECT_EQ(1, EditDesc(db(), kItem, "old", editor_).exit_status);
}

}  // namespace
}  // namespace vintu::interactions::desc
