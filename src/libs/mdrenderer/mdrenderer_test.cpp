/*
 * Tests Render end to end through the Text helper, mostly with the plain palette so that expected
 * strings hold no escape sequences, and in a few cases with the coloured palette to check exact
 * escape codes. The cases cover reference numbering within and across renders, links, images and
 * blocks, wrapping of top-level paragraphs only, literal emphasis inside words, capped list
 * indentation, and hostile input that must finish with no escape sequence and without losing
 * nested text. Each table-driven loop calls SCOPED_TRACE so that a failure names its Markdown
 * source.
 */
#include "libs/mdrenderer/mdrenderer.h"

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "colormgmt/colormgmt.h"

namespace vintu::libs::mdrenderer {
namespace {

// Tests may switch palette_ to kColoured before calling Text; it starts as kPlain.
class MdRendererTest : public ::testing::Test {
 protected:
  std::string Text(const std::string& markdown) const {
    // Passes no earlier references, so numbering starts at 0, and relies on the default width
    // kDescriptionWidth (80).
    return Render(markdown, {}, palette_).Description;
  }

  colormgmt::Palette palette_ = colormgmt::kPlain;
};

// Splits on "\n" with getline, which yields no element for a final empty line; the tests use it to
// count lines and index them.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Gives two references in order of appearance: 0 for the link's destination and 1 for the sh
// block's code.
constexpr char kExample[] =
    "Read **this** first, see [the notes](docs/notes.md).\n"
    "\n"
    "1. install\n"
    "2. run\n"
    "\n"
    "```sh\n"
    "make test\n"
    "```\n";

TEST_F(MdRendererTest, RendersTheExample) {
  Description got = Render(kExample, {}, palette_);
  // The link has no title, so its destination is shown; the code box's top line carries the
  // language and the reference number.
  EXPECT_EQ(
      "Read this first, see docs/notes.md[0].\n"
      "\n"
      "1. install\n"
      "2. run\n"
      "\n"
      "╭ sh [1] ───╮\n"
      "│ make test │\n"
      "╰───────────╯",
      got.Description);
  ASSERT_EQ(2u, got.Refs.size());
  EXPECT_EQ(0, got.Refs[0].Num);
  EXPECT_EQ("docs/notes.md", got.Refs[0].Body);
  EXPECT_EQ(1, got.Refs[1].Num);
  EXPECT_EQ("make test", got.Refs[1].Body);
}

TEST_F(MdRendererTest, StylesTheExampleWithColourOn) {
  palette_ = colormgmt::kColoured;
  std::string got = Text(kExample);
  std::vector<std::string> lines = SplitLines(got);
  // Eight lines: the paragraph, a blank line, two list items, a blank line and the three lines of
  // the code box.
  ASSERT_EQ(8u, lines.size()) << got;
  EXPECT_EQ("Read \x1b[1mthis\x1b[0m first, see \x1b[4mdocs/notes.md\x1b[0m[0].", lines[0]);
  EXPECT_EQ("\x1b[37m1. \x1b[0m\x1b[35minstall\x1b[0m", lines[2]);
  EXPECT_EQ("\x1b[36m╭\x1b[0m sh [1] \x1b[36m───╮\x1b[0m", lines[5]);
  EXPECT_EQ("\x1b[36m│\x1b[0m make \x1b[01;34mtest\x1b[m \x1b[36m│\x1b[0m", lines[6]);
  // Both sides carry the "# " prefix, so this checks that a level-1 heading renders as red text
  // with no marker of its own.
  EXPECT_EQ("# \x1b[31mTitle\x1b[0m", "# " + Text("# Title"));
  // Italic for single emphasis and yellow for a level-2 heading.
  EXPECT_EQ("\x1b[3mit\x1b[0m \x1b[33mTwo\x1b[0m", Text("*it*") + " " + Text("## Two"));
}

TEST_F(MdRendererTest, NumbersReferencesAcrossRenders) {
  Description first = Render("[a](x)", {}, palette_);
  EXPECT_EQ("x[0]", first.Description);
  // The earlier references continue the numbering, so the image gets 1 and the code block 2; a
  // fence with no info string is titled "text".
  Description second = Render("![i](y)\n\n```\ncode\n```", first.Refs, palette_);
  EXPECT_EQ(
      "y[1]\n"
      "\n"
      "╭ text [2] ╮\n"
      "│ code     │\n"
      "╰──────────╯",
      second.Description);
  ASSERT_EQ(3u, second.Refs.size());
  EXPECT_EQ("x", second.Refs[0].Body);
  EXPECT_EQ(1, second.Refs[1].Num);
  EXPECT_EQ("y", second.Refs[1].Body);
  EXPECT_EQ(2, second.Refs[2].Num);
  EXPECT_EQ("code", second.Refs[2].Body);
  // Numbering follows the last reference, not the count.
  EXPECT_EQ("http://z[42]", Render("<http://z>", {{41, "w"}}, palette_).Description);
}

TEST_F(MdRendererTest, RendersLinksAndImages) {
  struct Case {
    const char* markdown;
    const char* want;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"[text](dest \"Title\")", "Title[0]"},
           {"[text](dest)", "dest[0]"},
           {"![alt](img.png)", "img.png[0]"},
           {"![alt](img.png \"Pic\")", "Pic[0]"},
           {"[*em* `c`](d)", "d[0]em`c`"},  // inline children other than text follow
           {"see www.example.com now", "see http://www.example.com[0] now"},
       }) {
    SCOPED_TRACE(c.markdown);
    EXPECT_EQ(c.want, Text(c.markdown));
  }
}

TEST_F(MdRendererTest, RendersBlocks) {
  const std::string rule(80, '-');
  struct Case {
    std::string markdown;
    std::string want;
  };
  // Ordered lists are renumbered from 1 and keep their ")" delimiter, bullets are read back from
  // the source, a rule is 80 dashes, and a quote's paragraphs join without a separator because
  // only top-level paragraphs get a blank line before them.
  for (const Case& c : std::vector<Case>{
           {"5. a\n6. b", "1. a\n2. b"},
           {"1) a\n1) b", "1) a\n2) b"},
           {"* a\n  + b\n    - c\n* d", "* a\n  + b\n    - c\n* d"},
           {"- a\n-\n- b", "- a\n- \n- b"},
           {"one\n\ntwo", "one\n\ntwo"},
           {"one\ntwo", "one\ntwo"},
           {"one  \ntwo", "one\ntwo"},
           {"one\\\ntwo", "one\ntwo"},
           {"a\n\n---\n\nb", "a\n\n" + rule + "\n\nb"},
           {"> a\n>\n> b\n> c\n\nafter", "> ab\n> c\n\nafter"},
           {"| a | b |\n|---|---|\n| c | d |", "abcd"},
           {"# One\n## Two\n\ntext", "One\n\nTwo\n\ntext"},
           {"~~gone~~ <b>html</b>", "gone html"},
           {"\n\n\n# T\n\n\n", "T"},
       }) {
    SCOPED_TRACE(c.markdown);
    EXPECT_EQ(c.want, Text(c.markdown));
  }
}

TEST_F(MdRendererTest, WrapsTopLevelParagraphsOnly) {
  std::string words;
  // Twenty 9-letter words: 8 of them take 8*9+7 = 79 columns, so at width 80 the lines hold 8, 8
  // and 4 words.
  for (int i = 0; i < 20; ++i) words += (i == 0 ? "" : " ") + std::string("abcdefghi");
  auto join = [](int n) {
    std::string line;
    for (int i = 0; i < n; ++i) line += (i == 0 ? "" : " ") + std::string("abcdefghi");
    return line;
  };
  EXPECT_EQ(join(8) + "\n" + join(8) + "\n" + join(4), Text(words));
  // Paragraphs inside a list item or a quote stay on one line however long.
  EXPECT_EQ("- " + words, Text("- " + words));
  EXPECT_EQ("> " + words, Text("> " + words));
}

TEST_F(MdRendererTest, ShowsEmphasisInsideWordsLiterally) {
  palette_ = colormgmt::kColoured;
  // The escapes for bold, italic and reset that the coloured palette writes.
  const std::string b = "\x1b[1m", i = "\x1b[3m", r = "\x1b[0m";
  struct Case {
    std::string markdown;
    std::string want;
  };
  for (const Case& c : std::vector<Case>{
           {"a*b*c", "a*b*c"},
           {"a**b**c", "a**b**c"},
           {"foo*bar* baz", "foo*bar* baz"},
           {"*foo*bar", "*foo*bar"},
           {"2*3*4 and é*b*ü and 日本*語*", "2*3*4 and é*b*ü and 日本*語*"},
           {"snake_case_name and a_b_ c", "snake_case_name and a_b_ c"},
           {"***a***b", "***a***b"},
           // Emphasis between spaces or punctuation is kept, also inside a
           // literal one and around one.
           {"*it* and **bold**, (*x*)",
            i + "it" + r + " and " + b + "bold" + r + ", (" + i + "x" + r + ")"},
           {"_it_ and __bold__", i + "it" + r + " and " + b + "bold" + r},
           {"a*b **c** d*e", "a*b " + b + "c" + r + " d*e"},
           {"**x a*b*c y**", b + "x a*b*c y" + r},
           {"*a **b**c*", i + "a **b**c" + r},
           {"😀*a*", "😀" + i + "a" + r},
       }) {
    SCOPED_TRACE(c.markdown);
    EXPECT_EQ(c.want, Text(c.markdown));
  }
  // A heading keeps its one line.
  EXPECT_EQ("\x1b[31ma*b*c\x1b[0m", Text("# a*b*c"));
}

TEST_F(MdRendererTest, IndentsListsDeeperThanFiftyLevelsAsLevelFifty) {
  std::string bullets, bullets_want, numbers, numbers_want;
  for (int level = 0; level < 200; ++level) {
    // Indentation is two spaces per level, capped at level 49, as indent() clamps depth to
    // kMaxListLevels - 1.
    const std::string indent(2 * std::min(level, 49), ' ');
    bullets += std::string(2 * level, ' ') + "- x\n";
    bullets_want += indent + "- x\n";
    // Past level 50 the items, too deep for their indentation, follow the
    // deepest one as its siblings.
    numbers += std::string(3 * level, ' ') + "1. x\n";
    // For example, the item at level 50 expects "2." because it becomes the second sibling of the
    // level-49 item, and the level-51 item expects "3.".
    numbers_want += indent + std::to_string(level < 50 ? 1 : level - 48) + ". x\n";
  }
  // Render trims the trailing newline that the expected strings gather.
  bullets_want.pop_back();
  numbers_want.pop_back();
  EXPECT_EQ(bullets_want, Text(bullets));
  EXPECT_EQ(numbers_want, Text(numbers));
}

TEST_F(MdRendererTest, WritesNoEscapeSequenceWithColourOff) {
  std::string markdown =
      "# H\n\n**b** *i* [l](u) `c`\n\n- x\n  1. y\n\n> q\n\n```sh\nmake test\n```\n\n"
      "esc \x1b[31m in \x1b]0;title\x07 text\n\n```\n\x1b[2J\n```\n";
  std::string got = Text(markdown);
  EXPECT_EQ(std::string::npos, got.find('\x1b')) << got;
  // The escape byte in the text is replaced by U+FFFD, while the printable rest of the sequence
  // stays.
  EXPECT_NE(std::string::npos, got.find("esc \uFFFD[31m in")) << got;
}

TEST_F(MdRendererTest, SurvivesHostileInput) {
  // A fixed seed makes the random megabyte the same on every run.
  std::mt19937 rng(42);
  std::string random;
  for (int i = 0; i < (1 << 20); ++i) random.push_back(static_cast<char>(rng()));
  std::string nested_lists;
  for (int i = 0; i < 1000; ++i) nested_lists += std::string(2 * i, ' ') + "- level\n";
  std::string nested_inline;
  for (int i = 0; i < 1000; ++i) nested_inline += "- ";
  // A 100 KiB word with no spaces, longer than the 16 KB paragraph limit.
  std::string word(100 * 1024, 'w');
  // Deep nesting followed by many lines: the parser's work grows with both.
  std::string deep_then_lines;
  // A hundred thousand nested list markers on one line, then fifty thousand short lines.
  for (int i = 0; i < 100000; ++i) deep_then_lines += "1. ";
  deep_then_lines += "deep\n";
  for (int i = 0; i < 50000; ++i) deep_then_lines += "a\n";

  for (const std::string& markdown : std::vector<std::string>{
           random, nested_lists, nested_inline + "deep", std::string(1000, '>') + " deep",
           std::string(1000, '*') + "x" + std::string(1000, '*'), deep_then_lines, word,
           "```sh\n" + word + "\n```", "\xff\xfe# \xc3\n- \xe2\x82"}) {
    SCOPED_TRACE(markdown.substr(0, 40));
    std::string got = Text(markdown);
    EXPECT_EQ(std::string::npos, got.find('\x1b'));
    // Text nested past every limit must still appear, as plain text if need be.
    if (markdown.find("deep") != std::string::npos) {
      EXPECT_NE(std::string::npos, got.find("deep"));
    }
  }
  // A long word is cut into lines of 80 bytes (the last of each paragraph
  // shorter: a 16 KB piece of it is a paragraph), and nothing is lost.
  size_t shown = 0;
  // The word has no spaces, so the only bytes removed are the line breaks between pieces, and the
  // pieces' sizes must add up to the word's size.
  for (const std::string& line : SplitLines(Text(word))) {
    ASSERT_LE(line.size(), 80u);
    shown += line.size();
  }
  EXPECT_EQ(word.size(), shown);
}

}  // namespace
}  // namespace vintu::libs::mdrenderer
