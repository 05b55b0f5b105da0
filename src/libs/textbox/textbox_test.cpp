/*
 * Compares Draw output with literal boxes for titles, empty lines, wide and combining characters,
 * SGR sequences, hard wrapping, title cutting and frame colour, and checks that random bytes still
 * give lines of equal width.
 */
#include "libs/textbox/textbox.h"

#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "colormgmt/colormgmt.h"
#include "libs/textbox/terminal_text.h"

namespace vintu::libs::textbox {
namespace {

TEST(Draw, FramesContentUnderItsTitle) {
  EXPECT_EQ(
      "╭ sh [1] ───╮\n"
      "│ make test │\n"
      "╰───────────╯\n",
      Draw("make test", {"sh [1]", nullptr, 60}));
  EXPECT_EQ(
      "╭──────╮\n"
      "│ a    │\n"
      "│      │\n"
      "│ abcd │\n"
      "╰──────╯\n",
      Draw("a\n\nabcd", {}));
}

TEST(Draw, WidensToTheTitle) {
  EXPECT_EQ(
      "╭ Description ╮\n"
      "│ ls          │\n"
      "╰─────────────╯\n",
      Draw("ls", {"Description"}));
}

TEST(Draw, PadsByDisplayWidth) {
  // Wide characters take two columns, SGR sequences none.
  EXPECT_EQ(
      "╭ T ───╮\n"
      "│ 日本 │\n"
      "│ \x1b[1mab\x1b[0m   │\n"
      "│ e\u0301    │\n"
      "╰──────╯\n",
      Draw("日本\n\x1b[1mab\x1b[0m\ne\u0301", {"T"}));
}

TEST(Draw, HardWrapsAtTheLimit) {
  EXPECT_EQ(
      "╭─────╮\n"
      "│ abc │\n"
      "│ def │\n"
      "│ gh  │\n"
      "╰─────╯\n",
      Draw("abcdefgh", {"", nullptr, 3}));
  // A title wider than the limit is cut.
  EXPECT_EQ(
      "╭ abc… ╮\n"
      "│ x    │\n"
      "╰──────╯\n",
      Draw("x", {"abcdef", nullptr, 4}));
}

TEST(Draw, FrameColourFollowsThePalette) {
  auto cyan = [](const colormgmt::Palette& palette) {
    return [palette](std::string_view frame) { return palette.Cyan(frame); };
  };
  // FrameColor is called once per frame piece, so the coloured box wraps "╭", "─╮", each "│" and
  // the bottom border in separate sequences while the title stays plain.
  std::string on = Draw("xy", {"T", cyan(colormgmt::kColoured), 0});
  std::string off = Draw("xy", {"T", cyan(colormgmt::kPlain), 0});
  EXPECT_EQ(
      "\x1b[36m╭\x1b[0m T \x1b[36m─╮\x1b[0m\n"
      "\x1b[36m│\x1b[0m xy \x1b[36m│\x1b[0m\n"
      "\x1b[36m╰────╯\x1b[0m\n",
      on);
  EXPECT_EQ("╭ T ─╮\n│ xy │\n╰────╯\n", off);
}

TEST(Draw, RandomBytesGiveAnEvenBox) {
  // A fixed seed keeps the 64 KiB of content the same on every run.
  std::mt19937 rng(7);
  std::string content;
  for (int i = 0; i < 64 * 1024; ++i) content.push_back(static_cast<char>(rng()));
  // The title holds an SGR sequence and a newline; 64 is WrapLimit 60 plus two columns of padding
  // and two of frame.
  std::string box = Draw(content, {"t\x1b[1m\n", nullptr, 60});
  std::istringstream lines(box);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ASSERT_EQ(64, DisplayWidth(line)) << "line " << count;
    ++count;
  }
  // Top and bottom borders plus at least two content lines.
  EXPECT_GT(count, 3);
}

}  // namespace
}  // namespace vintu::libs::textbox
