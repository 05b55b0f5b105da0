// Text boxes for the terminal: a rounded frame with a title set into the top
// border, one column of padding on each side, content aligned left.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vintu::libs::textbox {

struct BoxOptions {
  std::string Title;
  // Paints the frame characters (a palette's colour, such as
  // colormgmt::Palette::Cyan); empty leaves the frame plain. The title is not
  // painted.
  std::function<std::string(std::string_view)> FrameColor = nullptr;
  // Content lines wider than this many columns are cut (see WrapLines);
  // 0 or less never cuts.
  int WrapLimit = 0;
};

// Returns `content` in a box, one box line per line of `content` (split at
// "\n", so "" gives one empty line), every line ending in "\n":
//   "╭ " + title + " " + "─"... + "╮"   ("╭" + "─"... + "╮" without a title)
//   "│ " + line padded with spaces to the widest line + " │"
//   "╰" + "─"... + "╯"
// The content is as wide as its widest line and never narrower than the
// title. A title wider than WrapLimit is cut to WrapLimit columns, its last
// one "…". Widths, wrapping and the shown form of the text are those of
// terminal_text.h, so SGR sequences take no room and invalid UTF-8 is shown
// as U+FFFD.
std::string Draw(std::string_view content, const BoxOptions& opts);

}  // namespace vintu::libs::textbox
