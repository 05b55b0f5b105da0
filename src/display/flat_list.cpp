#include "display/flat_list.h"

#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "display/tree_view.h"
#include "libs/safetext/safetext.h"

namespace vintu::display {

std::string DTSummary(const DisplayTree& tree, const ViewStyle& style) {
      std::vector<std::string> fields;
  // Missing or zero fields are left out, but P is always written, so the parentheses are never
  // empty. With Prio 2, Difficulty 3 and nothing else, the output is " (P=2,D=3)", each field
  // wrapped by the style's colors.
  if (tree.Status != Status::MissingStatus) fields.push_back(style.Colors.Cyan(fmt::format("S={}", ToString(tree.Status))));
  if (tree.Logged.count() != 0) {
    fields.push_back(style.Colors.Cyan(fmt::format("L={}", RenderEnhancedDuration(tree.Logged, style.Week))));
  }
  fields.push_back(style.Colors.Green(fmt::format("P={}", tree.Prio)));
  if (tree.Estimate.count() != 0) {
    fields.push_back(style.Colors.Green(fmt::format("E={}", RenderEnhancedDuration(tree.Estimate, style.Week))));
  }
  if (tree.Difficulty != 0) fields.push_back(style.Colors.Green(fmt::format("D={}", tree.Difficulty)));
  if (tree.Category != Category::MissingCat) {
    fields.push_back(style.Colors.Yellow(fmt::format("C={}", ToString(tree.Category))));
  }
  return fmt::format(" ({})", fmt::join(fields, ","));
}

std::string DTAliasOrNum(const DisplayTree& tree, const ViewStyle& style) {
  // An alias wins over the number. With no alias and NumericId 7, the label is " [7]",
  // highlighted.
  std::string label = tree.Alias.empty() ? fmt::format("{}", tree.NumericId)
                                         : libs::safetext::Printable(tree.Alias);
  return fmt::format(" {}", style.Colors.Highlight(fmt::format("[{}]", label)));
}

std::string RenderDTItem(const DisplayTree& tree, const ViewStyle& style) {
  std::string path = tree.Path.empty()
                         ? ""
                         : fmt::format(" [vintu://{}]", libs::safetext::Printable(tree.Path));
  return fmt::format("{}{}{}{}\n", libs::safetext::Printable(tree.Title), DTSummary(tree, style),
                     DTAliasOrNum(tree, style), path);
}

std::string RenderDisplayTree(const DisplayTree& tree, const ViewStyle& style) {
  std::string out = RenderDTItem(tree, style);
  // Only direct children are rendered; their own children are not. Each item already ends with a
  // new line.
  for (const auto& child : tree.Children) out += fmt::format("  • {}", RenderDTItem(*child, style));
  return out;
}

}  // namespace vintu::display
