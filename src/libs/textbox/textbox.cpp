#include "libs/textbox/textbox.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "libs/textbox/terminal_text.h"

namespace vintu::libs::textbox {
namespace {

std::string repeat(std::string_view piece, int times) {
  std::string out;
  out.reserve(piece.size() * static_cast<size_t>(std::max(times, 0)));
  for (int i = 0; i < times; ++i) out.append(piece);
  return out;
}

}  // namespace

std::string Draw(std::string_view content, const BoxOptions& opts) {
  auto frame = [&](std::string_view s) {
    return opts.FrameColor != nullptr ? opts.FrameColor(s) : std::string(s);
  };

  std::string title = Truncate(opts.Title, DisplayWidth(opts.Title));
  int title_width = DisplayWidth(title);
  if (opts.WrapLimit > 0 && title_width > opts.WrapLimit) {
    title = Truncate(title, opts.WrapLimit - 1) + "…";
    title_width = DisplayWidth(title);
  }

  std::vector<std::string> lines = WrapLines(content, opts.WrapLimit);
  std::vector<int> widths;
  widths.reserve(lines.size());
  int content_width = title_width;
  for (const std::string& line : lines) {
    widths.push_back(DisplayWidth(line));
    content_width = std::max(content_width, widths.back());
  }
  const int inner_width = content_width + 2;

  std::string out;
  if (title.empty()) {
    out = fmt::format("{}\n", frame(fmt::format("╭{}╮", repeat("─", inner_width))));
  } else {
    out = fmt::format("{} {} {}\n", frame("╭"), title,
                      frame(fmt::format("{}╮", repeat("─", content_width - title_width))));
  }
  const std::string side = frame("│");
  for (size_t i = 0; i < lines.size(); ++i) {
    out += fmt::format("{} {}{} {}\n", side, lines[i],
                       std::string(static_cast<size_t>(content_width - widths[i]), ' '), side);
  }
  out += fmt::format("{}\n", frame(fmt::format("╰{}╯", repeat("─", inner_width))));
  return out;
}

}  // namespace vintu::libs::textbox
