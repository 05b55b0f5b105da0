#include "display/tree_view.h"

#include <algorithm>

#include <fmt/format.h>

#include "libs/mdrenderer/mdrenderer.h"
#include "libs/safetext/safetext.h"
#include "libs/textbox/terminal_text.h"
#include "libs/textbox/textbox.h"
#include "logger/logger.h"
#include "parsers/duration_parser.h"
#include "parsers/standard_duration.h"

namespace vintu::display {
namespace {


constexpr int64_t kSummaryBits =
    kFlagLogged | kFlagStatus | kFlagPrio | kFlagDifficulty | kFlagEstimate;
constexpr char kDescriptionTitle[] = "Description";
constexpr int kDescriptionWrap = libs::mdrenderer::kDescriptionWidth;

// True when `parent` is absent or `next` is its last child.
bool IsNextLastChild(const Tree* parent, const Tree* next) {
  return parent == nullptr || (!parent->Children.empty() && parent->Children.back().get() == next);
}

// `parents` followed by the item.
std::vector<const Tree*> PathTo(const std::vector<const Tree*>& parents, const Tree& tree) {
  std::vector<const Tree*> path = parents;
  path.push_back(&tree);
  return path;
}

std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += ",";
    out += p;
  }
  return out;
}

// `text` padded with spaces to `width` characters (code points), as "{:<24}" does.
std::string PadRight(std::string_view text, size_t width) {
  size_t chars = 0;
  for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
  std::string out(text);
  if (chars < width) out.append(width - chars, ' ');
  return out;
}

}  // namespace

std::string RenderEnhancedDuration(Duration duration, const WorkWeek& week) {
  std::string text =
      parsers::Duration2EnhancedDuration(duration, week.DaysPerWeek, week.HoursPerDay).String();
  logger::Debugf("Using enhanced duration with params: {} {} {}", text, week.DaysPerWeek,
                 week.HoursPerDay);
  return text;
}

std::string Summary(const Tree& tree, const ViewStyle& style) {
  if ((tree.Flags & kSummaryBits) == 0) return "";
  std::vector<std::string> fields;
  if (tree.Status != Status::MissingStatus) fields.push_back(style.Colors.Cyan(fmt::format("S={}", ToString(tree.Status))));
  if (tree.Flags & kFlagLogged) {
    fields.push_back(style.Colors.Cyan(fmt::format("L={}", RenderEnhancedDuration(tree.Logged, style.Week))));
  }
  if (tree.Flags & kFlagPrio) fields.push_back(style.Colors.Green(fmt::format("P={}", tree.Prio)));
  if (tree.Flags & kFlagEstimate) {
    fields.push_back(style.Colors.Green(fmt::format("E={}", RenderEnhancedDuration(tree.Estimate, style.Week))));
  }
  if (tree.Flags & kFlagDifficulty) fields.push_back(style.Colors.Green(fmt::format("D={}", tree.Difficulty)));
  if (tree.Category != Category::MissingCat && (tree.Flags & kFlagCategory)) {
    fields.push_back(style.Colors.Yellow(fmt::format("C={}", ToString(tree.Category))));
  }
  return fmt::format(" ({})", Join(fields));
}

std::string AggregatedStatsDisplay(const Tree& tree, const ViewStyle& style) {
  if ((tree.Flags & kFlagAggregate) == 0) return "";
  return fmt::format(" [[{},{}]]",
                     style.Colors.Green(fmt::format("ΣL={}", RenderEnhancedDuration(tree.Aggregated.Logged, style.Week))),
                     style.Colors.Green(fmt::format("ΣE={}", RenderEnhancedDuration(tree.Aggregated.Estimate, style.Week))));
}

std::string AliasOrNum(const Tree& tree, const ViewStyle& style) {
  std::string label = tree.Alias.empty() ? fmt::format("{}", tree.NumericId)
                                         : libs::safetext::Printable(tree.Alias);
  return fmt::format(" {}", style.Colors.Highlight(fmt::format("[{}]", label)));
}

std::string Tag(const Tree& tree, const ViewStyle& style) {
  if (tree.Tag.empty()) return "";
  return fmt::format(" {}", style.Colors.Highlight(fmt::format("{{{}}}", libs::safetext::Printable(tree.Tag))));
}

std::string RenderItem(std::string_view cursor_id, const Tree& tree, const ViewStyle& style) {
  std::string title = libs::safetext::Printable(tree.Title);
  if (tree.Id == cursor_id) title = style.Colors.Red(title);
  return fmt::format("{}{}{}{}{}{}", title, Summary(tree, style),
                     AggregatedStatsDisplay(tree, style), Tag(tree, style), AliasOrNum(tree, style),
                     RunningTimer(tree, style));
}

std::string RunningTimer(const Tree& tree, const ViewStyle& style) {
  if (IsUnset(style.Now) || IsUnset(tree.TimerStarted)) return "";
  return " " + style.Colors.Running(
                   fmt::format("▶ {}", parsers::ElapsedString(style.Now - tree.TimerStarted)));
}

std::string RenderLine(std::string_view cursor_id, const std::vector<const Tree*>& parents,
                       const Tree& tree, const ViewStyle& style) {
  std::vector<const Tree*> path = PathTo(parents, tree);
  std::string line;
  for (size_t i = 0; i < parents.size(); ++i) {
    bool last = IsNextLastChild(parents[i], path[i + 1]);
    if (i + 1 == parents.size()) {
      line += last ? " └── " : " ├── ";
    } else {
      line += last ? "    " : " │  ";
    }
  }
  line += RenderItem(cursor_id, tree, style);
  line += "\n";
  return line;
}

namespace {

// The connectors that continue the tree past the item, before each line of
// its description.
std::string descriptionPrefix(const Tree& tree, const std::vector<const Tree*>& parents) {
  std::vector<const Tree*> path = PathTo(parents, tree);
  std::string prefix;
  for (size_t j = 0; j < parents.size(); ++j) {
    prefix += IsNextLastChild(parents[j], path[j + 1]) ? "    " : " │  ";
  }
  if (!tree.Children.empty()) prefix += " │";
  prefix += "  ";
  return prefix;
}

}  // namespace

std::string PrependMultiline(const Tree& tree, std::string_view block,
                             const std::vector<const Tree*>& parents) {
  const std::string prefix = descriptionPrefix(tree, parents);

  std::string out;
  const auto lines = static_cast<size_t>(std::count(block.begin(), block.end(), '\n'));
  out.reserve(block.size() + lines * prefix.size());
  size_t start = 0;
  for (size_t end = block.find('\n'); end != std::string_view::npos;
       start = end + 1, end = block.find('\n', start)) {
    out += prefix;
    out.append(block.substr(start, end - start));
    out += "\n";
  }
  return out;
}

std::string RenderDescription(const std::vector<const Tree*>& parents, const Tree& tree,
                              const ViewStyle& style,
                              std::vector<TextRef>* refs) {
  if (tree.Desc.empty()) return "";
  int wrap = kDescriptionWrap;
  if (style.Width > 0) {
    // The box's frame and padding take 4 columns beside the text.
    const int prefix = libs::textbox::DisplayWidth(descriptionPrefix(tree, parents));
    const int room = style.Width - prefix - 4;
    wrap = std::clamp(room, kNarrowestText, kDescriptionWrap);
  }
  libs::mdrenderer::Description rendered =
      libs::mdrenderer::Render(tree.Desc, std::move(*refs), style.Colors, wrap);
  *refs = std::move(rendered.Refs);
  std::string text = std::move(rendered.Description);
  if (text.size() < sizeof(kDescriptionTitle) - 1) text = PadRight(text, 24);
  libs::textbox::BoxOptions box;
  box.Title = kDescriptionTitle;
  box.WrapLimit = wrap;
  return PrependMultiline(tree, libs::textbox::Draw(text, box), parents);
}

namespace {

void appendTree(RenderedView* view, std::string_view cursor_id,
                std::vector<const Tree*>* parents, const Tree& tree, const ViewStyle& style) {
  view->Text.append(RenderLine(cursor_id, *parents, tree, style));
  if (!tree.Desc.empty()) {
    view->Text.append(RenderDescription(*parents, tree, style, &view->Refs));
    view->AnyDescRendered = true;
  }
  parents->push_back(&tree);
  for (const auto& child : tree.Children) appendTree(view, cursor_id, parents, *child, style);
  parents->pop_back();
}

}  // namespace

RenderedView RenderCompactTree(std::string_view cursor_id, const std::vector<const Tree*>& parents,
                               const Tree& tree, const ViewStyle& style) {
  RenderedView view;
  std::vector<const Tree*> path = parents;
  appendTree(&view, cursor_id, &path, tree, style);
  return view;
}

}  // namespace vintu::display
