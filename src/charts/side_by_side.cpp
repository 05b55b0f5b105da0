/*
 * Lays two text blocks side by side. Each block is split into line views, and the widest left
 * line, counted in code points, sets the pad width. RenderSideBySideWithin stacks the blocks
 * instead when the joined width is over the limit.
 */
#include "charts/side_by_side.h"

#include <algorithm>

namespace vintu::charts {
namespace {

// A trailing "\n" yields a final empty line, and empty text gives one empty line.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (;;) {
    std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

// Code points: every byte that is not a UTF-8 continuation byte.
std::size_t codePoints(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    // Continuation bytes have the form 10xxxxxx, so each code point is counted once; "╭" is three
    // bytes but counts as 1.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

std::size_t LongestLine(const std::vector<std::string_view>& lines) {
  std::size_t longest = 0;
  for (std::string_view line : lines) longest = std::max(longest, codePoints(line));
  return longest;
}

std::string_view GetLine(const std::vector<std::string_view>& lines, std::size_t i) {
  return i < lines.size() ? lines[i] : std::string_view();
}

std::string RenderSideBySide(std::string_view block1, std::string_view block2, int spacing) {
  const std::vector<std::string_view> left = splitLines(block1);
  const std::vector<std::string_view> right = splitLines(block2);
  const std::size_t width = LongestLine(left);
  // A negative spacing gives no gap.
  const std::string gap(static_cast<std::size_t>(std::max(spacing, 0)), ' ');
  std::string out;
  const std::size_t count = std::max(left.size(), right.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += "\n";
    std::string_view l = GetLine(left, i);
    out += l;
    // width is the maximum over the left lines, so this never underflows; past the end of the left
    // block, l is empty and gets all width spaces.
    out.append(width - codePoints(l), ' ');
    out += gap;
    out += GetLine(right, i);
  }
  return out;
}

std::string RenderSideBySideWithin(std::string_view block1, std::string_view block2, int spacing,
                                   int width) {
  if (width > 0) {
    const std::size_t joined = LongestLine(splitLines(block1)) + static_cast<std::size_t>(spacing) +
                               LongestLine(splitLines(block2));
    if (joined > static_cast<std::size_t>(width)) {
      std::string stacked(block1);
      stacked += "\n\n";
      stacked += block2;
      return stacked;
    }
  }
  return RenderSideBySide(block1, block2, spacing);
}

}  // namespace vintu::charts
