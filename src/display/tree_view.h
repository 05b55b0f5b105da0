// The compact tree view: one line per item with box-drawing connectors, each
// item's rendered description boxed beneath it. Everything is returned as
// text; nothing is printed.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "types/time.h"
#include "types/types.h"

namespace vintu::display {

// Renders a description's Markdown source to terminal text.
using DescRenderer = std::function<std::string(std::string_view markdown)>;

// Appends the rendering of `tree` and its whole subtree (pre-order: the
// item's line, its description box, then each child) to `*acc` and returns
// the new value of `*acc`. `parents` are the item's ancestors within the
// view, top first.
std::string RenderCompactTree(std::string* acc, std::string_view cursor_id,
                              const std::vector<const Tree*>& parents, const Tree& tree,
                              const DescRenderer& render_desc);

// One tree line: the connectors of the item's position, its text, "\n".
std::string RenderLine(std::string_view cursor_id, const std::vector<const Tree*>& parents,
                       const Tree& tree);

// Title (red for the cursor's item), summary, aggregated totals, tag, alias or number.
std::string RenderItem(std::string_view cursor_id, const Tree& tree);

// " (S=..,L=..,P=..,E=..,D=..,C=..)" for the fields whose bits are set; "" when
// none of bits 0 to 4 is set.
std::string Summary(const Tree& tree);

// " [[ΣL=..,ΣE=..]]" when the aggregate bit is set, else "".
std::string AggregatedStatsDisplay(const Tree& tree);

// " [alias]" or " [number]", highlighted.
std::string AliasOrNum(const Tree& tree);

// " {tag}" highlighted, or "" without a tag.
std::string Tag(const Tree& tree);

// The item's description in a box titled "Description", each line prefixed
// by the connectors of the item's position; "" without a description.
std::string RenderDescription(std::string_view cursor_id, const std::vector<const Tree*>& parents,
                              const Tree& tree, const DescRenderer& render_desc);

// Prefixes every line of `block` (the text after its last "\n" is dropped)
// with the connectors that continue the tree past the item.
std::string PrependMultiline(const Tree& tree, std::string_view block,
                             const std::vector<const Tree*>& parents);

// The exact duration form with the configured days per week and hours per day.
std::string RenderEnhancedDuration(Duration duration);

}  // namespace vintu::display
