/*
 * Tests EditorProcess by running small shell scripts as the editor. RunEditor folds both steps
 * into one string, prefixed with the step that failed, so each case checks which stage broke and
 * why. Scripts write what they received to a file next to themselves, and the test reads it back.
 */
#include "interactions/desc/editor.h"

#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "testutil/scoped_temp_dir.h"

namespace vintu::interactions::desc {
namespace {

using testutil::ReadFile;
using testutil::ScopedTempDir;
using testutil::WriteFile;

// Writes an executable shell script and returns its path.
std::string Script(const ScopedTempDir& dir, const std::string& name, const std::string& body) {
  std::string path = dir.File(name);
  WriteFile(path, "#!/bin/sh\n" + body + "\n");
  // The exec bits are set because Start runs the program directly, with no shell to interpret the
  // script.
  chmod(path.c_str(), 0755);
  return path;
}

// Starts `command` on `path` and waits; the error text, or "" on success.
std::string RunEditor(const std::string& command, const std::string& path) {
  auto editor = EditorProcess::Start(command, path);
  if (!editor) return "start: " + editor.error().text;
  auto waited = editor->Wait();
  return waited ? "" : "wait: " + waited.error().text;
}

TEST(EditorProcess, PassesLeadingArgumentsThenThePath) {
  ScopedTempDir dir;
  // The script records its argument count, then each argument, each followed by '|'.
  std::string script =
      Script(dir, "editor.sh", "printf '%s|' \"$#\" \"$@\" > \"$(dirname \"$0\")/args\"");
  // Splitting at each single space makes " -a  b" give "-a", "", "b"; with the path appended that
  // is 4 arguments, hence "4|-a||b|F|".
  for (auto [setting, want] : {std::pair<std::string, std::string>{"", "1|F|"},
                               {" --flag", "2|--flag|F|"},
                               {" -a  b", "4|-a||b|F|"}}) {
    SCOPED_TRACE(setting);
    EXPECT_EQ("", RunEditor(script + setting, "F"));
    EXPECT_EQ(want, ReadFile(dir.File("args")));
  }
}

TEST(EditorProcess, FindsProgramsThroughPath) {
  // "true" has no slash, so it is looked up in $PATH.
  EXPECT_EQ("", RunEditor("true", "/dev/null"));
}

TEST(EditorProcess, Failures) {
  ScopedTempDir dir;
  struct Case {
    std::string command;
    std::string want;
  };
  // The split of " --flag" starts with an empty program, so the lookup fails just as for "".
  const Case cases[] = {
      {"vintu-no-such-editor",
       "start: exec: \"vintu-no-such-editor\": executable file not found in $PATH"},
      {"", "start: exec: \"\": executable file not found in $PATH"},
      {" --flag", "start: exec: \"\": executable file not found in $PATH"},
      {dir.File("missing"),
       "start: fork/exec " + dir.File("missing") + ": no such file or directory"},
      {Script(dir, "fails.sh", "exit 3"), "wait: exit status 3"},
      {Script(dir, "killed.sh", "kill -9 $$"), "wait: signal: killed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(c.want, RunEditor(c.command, "/dev/null"));
  }
}

}  // namespace
}  // namespace vintu::interactions::desc
