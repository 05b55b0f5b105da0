// The lines of a word search: one per item found. Returned as text; nothing
// is printed. Stored texts are shown with their control characters replaced
// (libs/safetext).
#pragma once

#include <string>
#include <vector>

#include "colormgmt/colormgmt.h"
#include "types/search_match.h"

namespace vintu::display {

// "<path>  <title>", then "  [<status>]" listing what applies of the status
// in lower case ("todo", "doing", "done"), "timer open" and "queued", then
// "\n". Matched words of the title are highlighted through `colors`.
std::string RenderSearchLine(const SearchMatch& match, const colormgmt::Palette& colors);

// RenderSearchLine of every match, in order.
std::string RenderSearchList(const std::vector<SearchMatch>& matches,
                             const colormgmt::Palette& colors);

}  // namespace vintu::display
