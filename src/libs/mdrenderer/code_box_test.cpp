#include "libs/mdrenderer/code_box.h"

#include <string>

#include <gtest/gtest.h>

#include "colormgmt/colormgmt.h"
#include "libs/mdrenderer/highlighter.h"

namespace vintu::libs::mdrenderer {
namespace {

class CodeBoxTest : public ::testing::Test {
 protected:
  colormgmt::Palette palette_ = colormgmt::kPlain;
};

TEST_F(CodeBoxTest, TitleNamesTheLanguageWhenOneIsKnown) {
  struct Case {
    const char* language;
    const char* top;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"", "╭ text [3] ─╮\n"},  // no info string
           {"text", "╭ text [3] ─╮\n"},
           {"sh", "╭ sh [3] ───╮\n"},
           {"SH", "╭ SH [3] ───╮\n"},  // aliases match in any case
           {"nosuchlang", "╭ code [3] ─╮\n"},
       }) {
    SCOPED_TRACE(c.language);
    EXPECT_EQ(std::string(c.top) +
                  "│ echo \"hi\" │\n"
                  "╰───────────╯\n",
              RenderCodeBox(c.language, "echo \"hi\"", 3, palette_));
  }
  // The box widens to a long title.
  EXPECT_EQ(
      "╭ javascript [3] ╮\n"
      "│ x              │\n"
      "╰────────────────╯\n",
      RenderCodeBox("javascript", "x", 3, palette_));
}

TEST_F(CodeBoxTest, HighlightsOnlyKnownLanguagesWithColourOn) {
  palette_ = colormgmt::kColoured;
  std::string sh = RenderCodeBox("sh", "make test # run", 0, palette_);
  EXPECT_NE(std::string::npos, sh.find("\x1b[36m╭\x1b[0m sh [0] "));
  EXPECT_NE(std::string::npos, sh.find("make \x1b[01;34mtest\x1b[m \x1b[36m# run\x1b[m")) << sh;
  std::string unknown = RenderCodeBox("nosuchlang", "make test", 0, palette_);
  EXPECT_NE(std::string::npos, unknown.find("\x1b[36m│\x1b[0m make test \x1b[36m│\x1b[0m"))
      << unknown;
}

TEST_F(CodeBoxTest, CutsLinesAtSixtyColumns) {
  std::string box = RenderCodeBox("text", std::string(70, 'x'), 0, palette_);
  EXPECT_NE(std::string::npos, box.find("│ " + std::string(60, 'x') + " │\n"));
  EXPECT_NE(std::string::npos,
            box.find("│ " + std::string(10, 'x') + std::string(50, ' ') + " │\n"));
}

TEST_F(CodeBoxTest, ANarrowBoxCutsLongLinesWithAMarker) {
  struct Case {
    int max_width;
    const char* code;
    const char* want;
  };
  for (const Case& c : std::initializer_list<Case>{
           // Room for 60 columns of code or more: lines are wrapped at 60 as ever.
           {64, "abc", "╭ text [0] ╮\n│ abc      │\n╰──────────╯\n"},
           {0, "abc", "╭ text [0] ╮\n│ abc      │\n╰──────────╯\n"},
           // A line that fits is kept; a longer one ends in the marker.
           {14, "make\nmake deploy now",
            "╭ text [0] ──╮\n│ make       │\n│ make depl… │\n╰────────────╯\n"},
           {14, "0123456789", "╭ text [0] ──╮\n│ 0123456789 │\n╰────────────╯\n"},
           {14, "01234567890", "╭ text [0] ──╮\n│ 012345678… │\n╰────────────╯\n"},
           // The title is cut too.
           {8, "x", "╭ tex… ╮\n│ x    │\n╰──────╯\n"},
       }) {
    SCOPED_TRACE(testing::Message() << c.max_width << " " << c.code);
    EXPECT_EQ(c.want, RenderCodeBox("text", c.code, 0, palette_, c.max_width));
  }
  // A line cut with colour on keeps its marker outside any open style.
  std::string coloured =
      RenderCodeBox("sh", "make test test test test test", 0, colormgmt::kColoured, 20);
  EXPECT_NE(std::string::npos, coloured.find("…")) << coloured;
  EXPECT_EQ(std::string::npos, coloured.find("test test test test")) << coloured;
}

TEST(Highlight, GivesUpOnFailuresAndBigCode) {
  EXPECT_FALSE(Highlight("x", "nosuchfile.lang"));
  EXPECT_FALSE(Highlight(std::string(600, '"'), FindLexer("sh")));
  EXPECT_FALSE(Highlight(std::string(40 * 1024, '\n'), FindLexer("sh")));
  // A failure leaves the highlighter usable.
  EXPECT_EQ("make \x1b[01;34mtest\x1b[m", Highlight("make test", FindLexer("sh")));
}

}  // namespace
}  // namespace vintu::libs::mdrenderer
