// The flat list of the work queue: the item's line, then one bullet line per
// direct child. Returned as text; nothing is printed. Stored texts are shown
// with their control characters replaced (libs/safetext).
#pragma once

#include <string>

#include "display/view_style.h"
#include "types/types.h"

namespace vintu::display {

// The item's line followed by "  • " and the line of each direct child.
// Drawn in `style`.
std::string RenderDisplayTree(const DisplayTree& tree, const ViewStyle& style);

// Title, summary, alias or number, then " [vintu://path]" when the path is known, "\n".
std::string RenderDTItem(const DisplayTree& tree, const ViewStyle& style);

// " (S=..,L=..,P=..,E=..,D=..,C=..)" from the values alone; P= is always there.
std::string DTSummary(const DisplayTree& tree, const ViewStyle& style);

// " [alias]" or " [number]", highlighted.
std::string DTAliasOrNum(const DisplayTree& tree, const ViewStyle& style);

}  // namespace vintu::display
