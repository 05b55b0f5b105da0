// End-to-end: the root view (the tree around the cursor) and references.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "libs/textbox/terminal_text.h"
#include "testutil/run_vintu.h"
#include "testutil/scoped_temp_dir.h"

namespace vintu {
namespace {

using testutil::RunOptions;
using testutil::Scratch;
using testutil::WriteFile;

// The example release: Release [rel] with Write notes (5, with Sketch 7
// below it) and Ship (6), siblings shown oldest first.
void BuildRelease(const Scratch& s) {
  // Ascending tree order makes siblings print oldest first, so Write notes (5) comes before Ship
  // (6); the -d run in TheReleaseTreeLineForLine shows the reverse.
  WriteFile(s.File("config.toml"), "default_tree_order = 'asc'\n");
  // Each add passes --open-interval=false so that no timer starts and no running-timer marker
  // appears in later output.
  ASSERT_EQ(0, s.Run({"add", "-t", "Release", "-a", "rel", "-s", "Doing", "-p", "2",
                      "--open-interval=false"})
                   .status);
  ASSERT_EQ(0, s.Run({"add", "-t", "Write notes", "-d", "3", "--tag", "docs", "rel",
                      "--open-interval=false"})
                   .status);
  ASSERT_EQ(0, s.Run({"add", "-t", "Ship", "rel", "--open-interval=false"}).status);
  // The address rel/5 puts Sketch under Write notes, and it gets id 7.
  ASSERT_EQ(0, s.Run({"add", "-t", "Sketch", "rel/5", "--open-interval=false"}).status);
  // Moving the cursor to rel makes Release the item the integer-argument views are built around.
  ASSERT_EQ(0, s.Run({"go", "rel"}).status);
}

TEST(E2EView, FreshDatabaseShowsTheNamespaceAlone) {
  Scratch s;
  auto view = s.Run({});
  EXPECT_EQ(0, view.status);
  EXPECT_EQ("(you) [you]\n", view.out);
}

TEST(E2EView, TheReleaseTreeLineForLine) {
  Scratch s;
  BuildRelease(s);
  // "0 5" prints Release with every level of descendants below it, while "0" and "0 0" below show
  // how other argument values print less or reach up to the namespace.
  auto view = s.Run({"0", "5"});
  EXPECT_EQ(0, view.status) << view.err;
  EXPECT_EQ(
      "Release (S=Doing,P=2) [rel]\n"
      " ├── Write notes (D=3) {docs} [5]\n"
      " │   └── Sketch [7]\n"
      " └── Ship [6]\n",
      view.out);

  EXPECT_EQ("(you) [you]\n └── Release (S=Doing,P=2) [rel]\n", s.Run({"0"}).out);
  EXPECT_EQ("Release (S=Doing,P=2) [rel]\n", s.Run({"0", "0"}).out);
  // With -d the sibling order flips to newest first, so Ship (6) now comes before Write notes (5)
  // and its child.
  EXPECT_EQ(
      "Release (S=Doing,P=2) [rel]\n"
      " ├── Ship [6]\n"
      " └── Write notes (D=3) {docs} [5]\n"
      "     └── Sketch [7]\n",
      s.Run({"-d", "0", "5"}).out);
}

TEST(E2EView, DescriptionBoxesSitUnderTheirItems) {
  Scratch s;
  BuildRelease(s);
  WriteFile(s.File("notes.md"), "Hi");
  ASSERT_EQ(0, s.Run({"update", "5", "--desc=notes.md"}).status);
  ASSERT_EQ(0, s.Run({"update", "6", "--desc=notes.md"}).status);
  auto view = s.Run({"0", "5"});
  // Under Write notes the box keeps the "│" guide column because Sketch still follows. Under Ship,
  // the last sibling, that column is only spaces.
  EXPECT_EQ(
      "Release (S=Doing,P=2) [rel]\n"
      " ├── Write notes (D=3) {docs} [5]\n"
      " │   │  ╭ Description ─────────────╮\n"
      " │   │  │ Hi                       │\n"
      " │   │  ╰──────────────────────────╯\n"
      " │   └── Sketch [7]\n"
      " └── Ship [6]\n"
      "      ╭ Description ─────────────╮\n"
      "      │ Hi                       │\n"
      "      ╰──────────────────────────╯\n",
      view.out);
}

TEST(E2EView, ReferencesPrintTheirBodiesExactly) {
  Scratch s;
  WriteFile(s.File("notes.md"),
            "See [the notes](docs/notes.md).\n\n```sh\nmake test\n\n```\n");
  ASSERT_EQ(0, s.Run({"update", "--desc=notes.md"}).status);
  auto view = s.Run({});
  EXPECT_EQ(0, view.status);
  // Piped output carries no escape codes.
  EXPECT_EQ(std::string::npos, view.out.find('\x1b'));
  // References are numbered from 0 in the order they appear in the description: the link target
  // first, then the fenced block shown by its language.
  EXPECT_NE(std::string::npos, view.out.find("docs/notes.md[0]"));
  EXPECT_NE(std::string::npos, view.out.find("sh [1]"));

  // A "*N" argument prints the reference body exactly, with no trailing newline, so the blank line
  // at the end of the code block is not printed.
  EXPECT_EQ("docs/notes.md", s.Run({"*0"}).out);
  EXPECT_EQ("make test", s.Run({"*1"}).out);
  // An unknown index, negative ones included, still writes its error to standard output.
  EXPECT_EQ("Could not fetch ref: sql: no rows in result set\n", s.Run({"*2"}).out);
  EXPECT_EQ("Could not fetch ref: sql: no rows in result set\n", s.Run({"*-1"}).out);
  // An empty or non-numeric index fails to parse before any lookup.
  EXPECT_EQ("Mangled ref: parsing \"\": invalid syntax\n", s.Run({"*"}).out);
  EXPECT_EQ("Mangled ref: parsing \"x\": invalid syntax\n", s.Run({"*x"}).out);
}

TEST(E2EView, NonIntegerArgumentsAreFatal) {
  Scratch s;
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // An empty string is rejected as well, so it is not read as 0.
  const Case cases[] = {
      {{"abc"}, "FTL Argument must be an integer."},
      {{"x", "1"}, "FTL First argument must be an integer."},
      {{"1", "x"}, "FTL Second argument must be an integer."},
      {{""}, "FTL Argument must be an integer."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto run = s.Run(c.args);
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.err.find(c.message)) << run.err;
  }
  // Three arguments are not checked as integers, and the plain view is printed.
  EXPECT_EQ("(you) [you]\n", s.Run({"a", "b", "c"}).out);
}

TEST(E2EView, ColourOnlyOnATerminalWithoutNoColorOrDumbTerm) {
  Scratch s;
  BuildRelease(s);
  WriteFile(s.File("notes.md"), "# Title\n\n**bold** and *it* and `code`\n\n```cpp\nint x;\n```\n");
  ASSERT_EQ(0, s.Run({"update", "--desc=notes.md"}).status);
  struct Case {
    std::pair<std::string, std::string> env;
    bool terminal;
    bool coloured;
  };
  // NO_COLOR set to an empty value leaves colour on. Without a terminal there is no colour, even
  // with TERM=xterm.
  const Case cases[] = {
      {{"TERM", "xterm"}, true, true},    {{"NO_COLOR", "1"}, true, false},
      {{"TERM", "dumb"}, true, false},    {{"NO_COLOR", ""}, true, true},
      {{"TERM", "xterm"}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env.first + "=" + c.env.second + (c.terminal ? " on a terminal" : ""));
    RunOptions o;
    o.set_env = {c.env};
    o.terminal = c.terminal;
    auto view = s.Run({}, o);
    EXPECT_EQ(0, view.status);
    EXPECT_NE(std::string::npos, view.out.find("Write notes"));
    // The output counts as coloured exactly when it holds an escape sequence.
    EXPECT_EQ(c.coloured, view.out.find("\x1b[") != std::string::npos) << view.out;
  }
}

TEST(E2EView, ARunningTimerShowsOnATerminalOnly) {
  Scratch s;
  ASSERT_EQ(0, s.Run({"add", "-t", "Timed"}).status);  // add starts a timer
  ASSERT_EQ(0, s.Run({"add", "-t", "Untimed", "--open-interval=false"}).status);
  // Without the config used by BuildRelease, piped siblings print newest first, so Untimed (5)
  // comes before Timed (4).
  const std::string piped = s.Run({}).out;
  EXPECT_EQ("(you) [you]\n ├── Untimed [5]\n └── Timed [4]\n", piped);

  RunOptions o;
  o.set_env = {{"NO_COLOR", "1"}};
  o.terminal = true;
  const std::string shown = s.Run({}, o).out;
  // On a terminal, lines end in "\r\n" and a running timer adds "▶" with its elapsed minutes.
  EXPECT_NE(std::string::npos, shown.find(" └── Timed [4] ▶ 0m\r\n")) << shown;
  EXPECT_NE(std::string::npos, shown.find(" ├── Untimed [5]\r\n")) << shown;

  // "-]" closes Timed's open interval, so the marker goes away.
  ASSERT_EQ(0, s.Run({"update", "4", "-]"}).status);
  EXPECT_EQ(std::string::npos, s.Run({}, o).out.find("▶"));
}

// The widest line of terminal output, its lines ended by "\r\n" or "\n".
int WidestLine(const std::string& out) {
  // Width is measured with DisplayWidth rather than in bytes, since box-drawing and ellipsis
  // characters each take several bytes in UTF-8. A trailing '\r' is removed first so it adds no
  // width.
  int widest = 0;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    widest = std::max(widest, libs::textbox::DisplayWidth(line));
  }
  return widest;
}

TEST(E2EView, DescriptionBoxesFitANarrowTerminalOnly) {
  Scratch s;
  BuildRelease(s);
  // The code line is longer than the 60- and 45-column limits tested below.
  const std::string code_line = "make deploy TARGET=production-cluster-east-1 VERBOSE=1 DRY_RUN=0 TOKEN=abc";
  WriteFile(s.File("notes.md"),
            "Every word of this paragraph has to be wrapped to the terminal's width, which is "
            "narrower than the eighty columns a description box takes through a pipe.\n\n***\n\n"
            "```sh\n" + code_line + "\necho short\n```\n");
  ASSERT_EQ(0, s.Run({"update", "--desc=notes.md"}).status);
  // The same description also goes on Sketch, so a box also appears deep in the tree where
  // indentation adds width.
  ASSERT_EQ(0, s.Run({"update", "5/7", "--desc=notes.md"}).status);

  const std::string piped = s.Run({"0", "5"}).out;
  // Through a pipe the boxes are not narrowed to any terminal and run past 80 columns.
  EXPECT_GT(WidestLine(piped), 80) << piped;
  EXPECT_NE(std::string::npos, piped.find(code_line.substr(0, 60))) << piped;

  struct Case {
    const char* name;
    int columns;  // the window size; 0: none set
    std::pair<std::string, std::string> env;
    int widest;   // the widest line allowed
  };
  // The first case shows a window size taking precedence over COLUMNS. The "neither" case allows
  // exactly the piped width.
  const Case cases[] = {
      {"a 60-column window", 60, {"COLUMNS", "100"}, 60},
      {"COLUMNS without a window size", 0, {"COLUMNS", "60"}, 60},
      {"a 45-column window", 45, {"NO_COLOR", "1"}, 45},
      {"neither", 0, {"NO_COLOR", "1"}, WidestLine(piped)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions o;
    // NO_COLOR keeps escape codes out of the output, so the measured widths cover text alone.
    o.set_env = {{"NO_COLOR", "1"}, c.env};
    o.terminal = true;
    o.columns = c.columns;
    auto view = s.Run({"0", "5"}, o);
    EXPECT_EQ(0, view.status);
    EXPECT_LE(WidestLine(view.out), c.widest) << view.out;
    // The short code line must survive whatever narrowing happens.
    EXPECT_NE(std::string::npos, view.out.find("echo short")) << view.out;
    if (c.widest < 80) {
      // The long code line is cut once, with its marker, not wrapped.
      EXPECT_NE(std::string::npos, view.out.find("make deploy")) << view.out;
      EXPECT_NE(std::string::npos, view.out.find("…")) << view.out;
      EXPECT_EQ(std::string::npos, view.out.find("TOKEN=abc")) << view.out;
    }
  }
}

}  // namespace
}  // namespace vintu
