/*
 * Tests the compact tree view drawn with colour off. It covers reference numbering across a view
 * and afresh for each render, a view without descriptions, and a running timer that shows only
 * when the style has a time. It also covers description boxes narrowed to the terminal width and
 * control characters replaced in stored texts.
 */
#include "display/tree_view.h"

#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "colormgmt/colormgmt.h"
#include "libs/textbox/terminal_text.h"

namespace vintu::display {
namespace {

// The built-in calendar (weeks of 7 days of 24 hours), colour off.
const ViewStyle kStyle{{7, 24}, colormgmt::kPlain};

// NumericId is the length of the id, so items without an alias show "r" as [1], "aa" as [2], "aaa"
// as [3] and "bbbb" as [4].
std::unique_ptr<Tree> Node(const std::string& id, const std::string& title, Tree* parent,
                           const std::string& desc = "") {
  auto node = std::make_unique<Tree>();
  node->Id = id;
  node->Title = title;
  node->NumericId = static_cast<int64_t>(id.size());
  node->Desc = desc;
  node->Parent = parent;
  return node;
}

class TreeViewTest : public ::testing::Test {
 protected:

  // root ─ a (a link) ─ a1
  //      └ b (a code block)
  std::unique_ptr<Tree> Build() {
    // Parent pointers are taken before the children are moved into their parents. The moves pass
    // the unique_ptrs, so each node stays at its address.
    auto root = Node("r", "Root", nullptr);
    auto a = Node("aa", "A", root.get(), "See [x](https://x.example).");
    a->Children.push_back(Node("aaa", "A1", a.get()));
    root->Children.push_back(std::move(a));
    root->Children.push_back(Node("bbbb", "B", root.get(), "```\nmake\n```"));
    return root;
  }
};

TEST_F(TreeViewTest, ReferencesAreNumberedAcrossTheViewAndReturnedWithIt) {
  auto root = Build();
  RenderedView view = RenderCompactTree("aa", {}, *root, kStyle);
  EXPECT_TRUE(view.AnyDescRendered);
  // The link in A's description is reference 0 and B's code block is reference 1: numbers follow
  // rendering order across the whole view, and A1 between them adds none.
  ASSERT_EQ(2u, view.Refs.size());
  EXPECT_EQ(0, view.Refs[0].Num);
  EXPECT_EQ("https://x.example", view.Refs[0].Body);
  EXPECT_EQ(1, view.Refs[1].Num);
  EXPECT_EQ("make", view.Refs[1].Body);
  // rfind with position 0 can only match at the start, so this checks a prefix.
  EXPECT_EQ(0u, view.Text.rfind("Root [1]\n ├── A [2]\n │   │  ╭ Description", 0)) << view.Text;
  EXPECT_NE(std::string::npos, view.Text.find("\n │   └── A1 [3]\n └── B [4]\n")) << view.Text;

  // A second view numbers from 0 again: nothing is kept between renders.
  RenderedView again = RenderCompactTree("aa", {}, *root, kStyle);
  EXPECT_EQ(view.Text, again.Text);
  EXPECT_EQ(0, again.Refs[0].Num);
}

TEST_F(TreeViewTest, AViewWithoutDescriptionsSaysSo) {
  auto root = Node("r", "Root", nullptr);
  RenderedView view = RenderCompactTree("r", {}, *root, kStyle);
  EXPECT_FALSE(view.AnyDescRendered);
  EXPECT_TRUE(view.Refs.empty());
  EXPECT_EQ("Root [1]\n", view.Text);
}

TEST_F(TreeViewTest, ARunningTimerShowsOnlyWhenTheViewHasATime) {
  using namespace std::chrono_literals;
  auto root = Node("r", "Root", nullptr);
  root->Children.push_back(Node("aa", "A", root.get()));
  // The timer has run 12 minutes 30 seconds when the view is drawn at at_terminal.Now.
  root->Children.front()->TimerStarted = Time{1000h};
  ViewStyle at_terminal = kStyle;
  at_terminal.Now = Time{1000h + 12min + 30s};
  EXPECT_EQ("Root [1]\n └── A [2] ▶ 12m\n", RenderCompactTree("r", {}, *root, at_terminal).Text);
  EXPECT_EQ("Root [1]\n └── A [2]\n", RenderCompactTree("r", {}, *root, kStyle).Text);
  at_terminal.Colors = colormgmt::Palette(true);
  EXPECT_NE(std::string::npos,
            RenderCompactTree("r", {}, *root, at_terminal).Text.find(" \x1b[1;35m▶ 12m\x1b[0m\n"));
}

TEST_F(TreeViewTest, DescriptionsFitANarrowerWidthOnly) {
  const std::string words =
      "A paragraph long enough to be wrapped at eighty columns, and at forty, and at "
      "any narrower width the view is given.\n\n***\n\n```\n" + std::string(70, 'x') + "\n```";
  auto root = Node("r", "Root", nullptr, words);
  root->Children.push_back(Node("aa", "A", root.get(), words));
  root->Children.front()->Children.push_back(Node("aaa", "A1", root->Children.front().get()));
  const std::string unlimited = RenderCompactTree("r", {}, *root, kStyle).Text;
  struct Case {
    int width;
    int widest;  // the widest line wanted
  };
  // Widths 0 and 200 leave the boxes as wide as unlimited, 92 columns, and at 60 and 40 the widest
  // line fills the width exactly. At 10 the text keeps 24 columns (kNarrowestText). A's box then
  // adds 4 columns of frame and its 8-column prefix "     │  ", which makes 36.
  for (const Case& c :
       std::initializer_list<Case>{{0, 92}, {200, 92}, {60, 60}, {40, 40}, {10, 36}}) {
    SCOPED_TRACE(c.width);
    ViewStyle style = kStyle;
    style.Width = c.width;
    const std::string text = RenderCompactTree("r", {}, *root, style).Text;
    int widest = 0;
    // Widths are measured in display columns, because connectors and box lines take several bytes
    // per column.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
      const std::string_view line = std::string_view(text).substr(start, end - start);
      widest = std::max(widest, libs::textbox::DisplayWidth(line));
    }
    EXPECT_EQ(c.widest, widest) << text;
    // Wide enough for what is drawn: the text is the unlimited one.
    if (c.width == 0 || c.width == 200) {
      EXPECT_EQ(unlimited, text);
    }
  }
}

TEST_F(TreeViewTest, StoredTextsCannotCarryEscapes) {
  auto root = Node("r", "\x1b[2JTitle", nullptr);
  root->Alias = "al\x07ias";
  root->Tag = "t\x1b]0;x";
  // The title, the tag and the alias each have their escape or bell byte replaced by U+FFFD.
  EXPECT_EQ("\uFFFD[2JTitle {t\uFFFD]0;x} [al\uFFFDias]", RenderItem("", *root, kStyle));
  // The cursor's title is red: the only escapes are the view's own.
  const ViewStyle coloured{{7, 24}, colormgmt::kColoured};
  EXPECT_TRUE(RenderItem("r", *root, coloured).starts_with("\x1b[31m\uFFFD[2JTitle\x1b[0m "));
}

}  // namespace
}  // namespace vintu::display
