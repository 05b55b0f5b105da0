// The compact tree view: one line per item with box-drawing connectors, each
// item's rendered description boxed beneath it. Everything is returned as
// text; nothing is printed. Stored texts (titles, aliases, tags) are shown
// with their control characters replaced (libs/safetext), so colours and
// escape sequences in the output are only ever the view's own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "display/view_style.h"
#include "types/time.h"
#include "types/types.h"

namespace vintu::display {

// A rendered view and the numbered references its descriptions produced.
struct RenderedView {
  std::string Text;
  std::vector<TextRef> Refs;       // numbered from 0 in rendering order
  bool AnyDescRendered = false;    // true when at least one description was shown
};

// Renders `tree` and its whole subtree (pre-order: the item's line, its
// description box, then each child). `parents` are the item's ancestors
// within the view, top first, drawn in `style`.
RenderedView RenderCompactTree(std::string_view cursor_id, const std::vector<const Tree*>& parents,
                               const Tree& tree, const ViewStyle& style);

// One tree line: the connectors of the item's position, its text, "\n".
std::string RenderLine(std::string_view cursor_id, const std::vector<const Tree*>& parents,
                       const Tree& tree, const ViewStyle& style);

// Title (red for the cursor's item), summary, aggregated totals, tag, alias
// or number, then the running timer (RunningTimer).
std::string RenderItem(std::string_view cursor_id, const Tree& tree, const ViewStyle& style);

// " (S=..,L=..,P=..,E=..,D=..,C=..)" for the fields whose bits are set; "" when
// none of bits 0 to 4 is set.
std::string Summary(const Tree& tree, const ViewStyle& style);

// " [[ΣL=..,ΣE=..]]" when the aggregate bit is set, else "".
std::string AggregatedStatsDisplay(const Tree& tree, const ViewStyle& style);

// " ▶ 12m" in the running colour, the time the item's timer has run at
// style.Now (ElapsedString); "" when style.Now is unset or no timer runs.
std::string RunningTimer(const Tree& tree, const ViewStyle& style);

// " [alias]" or " [number]", highlighted.
std::string AliasOrNum(const Tree& tree, const ViewStyle& style);

// " {tag}" highlighted, or "" without a tag.
std::string Tag(const Tree& tree, const ViewStyle& style);

// The item's description rendered from Markdown in a box titled
// "Description", each line prefixed by the connectors of the item's
// position; "" without a description. Its references are appended to
// `*refs`, numbered on from the last one there.
std::string RenderDescription(const std::vector<const Tree*>& parents, const Tree& tree,
                              const ViewStyle& style,
                              std::vector<TextRef>* refs);

// Prefixes every line of `block` (the text after its last "\n" is dropped)
// with the connectors that continue the tree past the item.
std::string PrependMultiline(const Tree& tree, std::string_view block,
                             const std::vector<const Tree*>& parents);

// The exact duration form in `week`'s days per week and hours per day.
std::string RenderEnhancedDuration(Duration duration, const WorkWeek& week);

}  // namespace vintu::display
