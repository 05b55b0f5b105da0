// Two blocks of text lines printed side by side.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vintu::charts {

// The lines of `block1` and `block2` (split at "\n") joined pairwise: each
// line of the first padded with spaces to the longest of its lines, then
// `spacing` spaces, then the line of the second; a block that runs out of
// lines contributes empty ones. Lengths are counted in code points. Lines
// joined by "\n".
std::string RenderSideBySide(std::string_view block1, std::string_view block2, int spacing);

// RenderSideBySide, unless `width` > 0 and its lines would be longer than
// `width` code points: then `block1`, an empty line and `block2`, one under
// the other, joined by "\n".
std::string RenderSideBySideWithin(std::string_view block1, std::string_view block2, int spacing,
                                   int width);

// The number of code points of the longest of `lines`.
std::size_t LongestLine(const std::vector<std::string_view>& lines);

// lines[i], or "" past the end.
std::string_view GetLine(const std::vector<std::string_view>& lines, std::size_t i);

}  // namespace vintu::charts
