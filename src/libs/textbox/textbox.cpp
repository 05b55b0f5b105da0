/*
 * Draws a framed box in two passes over the wrapped content from ForEachWrappedLine. The first
 * pass finds the widest line and counts lines and bytes; the second appends each line with its
 * padding. The title is first put into its shown form by Truncate and cut to WrapLimit, and its
 * width is the least content width. Top, side and bottom lines each come to content_width plus
 * four columns.
 */
#include "libs/textbox/textbox.h"

#include <algorithm>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "libs/textbox/terminal_text.h"

namespace vintu::libs::textbox {
namespace {

std::string repeat(std::string_view piece, int times) {
  std::string out;
  // A negative count reserves nothing and appends nothing, giving an empty string.
  out.reserve(piece.size() * static_cast<size_t>(std::max(times, 0)));
  for (int i = 0; i < times; ++i) out.append(piece);
  return out;
}

}  // namespace

std::string Draw(std::string_view content, const BoxOptions& opts) {
  auto frame = [&](std::string_view s) {
    return opts.FrameColor ? opts.FrameColor(s) : std::string(s);
  };

  std::string title = Truncate(opts.Title, DisplayWidth(opts.Title));
  int title_width = DisplayWidth(title);
  if (opts.WrapLimit > 0 && title_width > opts.WrapLimit) {
    // With WrapLimit 4, "abcdef" becomes "abc…", four columns.
    title = Truncate(title, opts.WrapLimit - 1) + "…";
    title_width = DisplayWidth(title);
  }

  // Two passes over the content, the first for the width, so that no copy
  // of its lines is kept beside the box.
  int content_width = title_width;
  size_t lines = 0;
  size_t line_bytes = 0;
  size_t line_widths = 0;
  ForEachWrappedLine(content, opts.WrapLimit, [&](std::string_view line, int width) {
    content_width = std::max(content_width, width);
    ++lines;
    line_bytes += line.size();
    line_widths += static_cast<size_t>(width);
  });
  const int inner_width = content_width + 2;

  std::string out;
  if (title.empty()) {
    out = fmt::format("{}\n", frame(fmt::format("╭{}╮", repeat("─", inner_width))));
  } else {
    // Dashes fill what the title leaves: title "sh [1]" (6 columns) over "make test" (9) gives 3
    // dashes, so the top line and the body line are both 13 columns.
    out = fmt::format("{} {} {}\n", frame("╭"), title,
                      frame(fmt::format("{}╮", repeat("─", content_width - title_width))));
  }
  const std::string side = frame("│");
  const size_t padding = lines * static_cast<size_t>(content_width) - line_widths;
  out.reserve(out.size() + line_bytes + padding + lines * (2 * side.size() + 3) +
              (inner_width + 2) * 3 + 16);
  ForEachWrappedLine(content, opts.WrapLimit, [&](std::string_view line, int width) {
    out.append(side).append(" ").append(line);
    out.append(static_cast<size_t>(content_width - width), ' ');
    out.append(" ").append(side).append("\n");
  });
  out += fmt::format("{}\n", frame(fmt::format("╰{}╯", repeat("─", inner_width))));
  return out;
}

}  // namespace vintu::libs::textbox
