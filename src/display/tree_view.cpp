/*
 * Builds the compact tree view as text. appendTree walks the subtree in pre-order and keeps a
 * stack of ancestors: each item is pushed before its children and popped after them. appendLine
 * and descriptionPrefix use that stack to choose each connector, depending on whether the path
 * below a level ends at that level's last child. The public string functions wrap the append*
 * helpers through `appended`. The descriptions' references are moved into mdrenderer and back, so
 * their numbers run on across the whole view.
 */
#include "display/tree_view.h"

#include <algorithm>
#include <charconv>
#include <type_traits>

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


// appendSummary writes nothing unless one of these bits is set. kFlagCategory is not among them,
// so a category alone gives no summary.
constexpr int64_t kSummaryBits =
    kFlagLogged | kFlagStatus | kFlagPrio | kFlagDifficulty | kFlagEstimate;
constexpr char kDescriptionTitle[] = "Description";
constexpr int kDescriptionWrap = libs::mdrenderer::kDescriptionWidth;

// True when `parent` is absent or `next` is its last child.
bool IsNextLastChild(const Tree* parent, const Tree* next) {
  // Children are compared by address, and a null parent always gives true.
  return parent == nullptr || (!parent->Children.empty() && parent->Children.back().get() == next);
}

// `parents` followed by the item.
std::vector<const Tree*> PathTo(const std::vector<const Tree*>& parents, const Tree& tree) {
  std::vector<const Tree*> path = parents;
  path.push_back(&tree);
  return path;
}

// `text` padded with spaces to `width` characters (code points), as "{:<24}" does.
std::string PadRight(std::string_view text, size_t width) {
  size_t chars = 0;
  // Only bytes of the form 10xxxxxx continue a code point, so skipping them counts code points:
  // "Café" is 5 bytes and 4 characters.
  for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
  std::string out(text);
  if (chars < width) out.append(width - chars, ' ');
  return out;
}

// Each append* function writes what the function of the same name without
// the prefix returns, straight into `out`: a whole view is built in one
// buffer, without a temporary string per field.

// What `append` writes, as a string of its own.
template <class... Args>
std::string appended(void (*append)(std::string&, Args...), std::type_identity_t<Args>... args) {
  // The argument types come only from the function pointer, because type_identity_t keeps them out
  // of deduction. A literal passed for a string_view parameter therefore converts instead of
  // failing to deduce.
  std::string out;
  append(out, args...);
  return out;
}

void appendInt(std::string& out, int64_t value) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void appendEnhancedDuration(std::string& out, Duration duration, const WorkWeek& week) {
  // The start offset lets the debug log show only the duration just written, not the whole buffer.
  const size_t start = out.size();
  parsers::Duration2EnhancedDuration(duration, week.DaysPerWeek, week.HoursPerDay).AppendTo(out);
  logger::Debugf("Using enhanced duration with params: {} {} {}",
                 std::string_view(out).substr(start), week.DaysPerWeek, week.HoursPerDay);
}

void appendSummary(std::string& out, const Tree& tree, const ViewStyle& style) {
  if ((tree.Flags & kSummaryBits) == 0) return;
  const colormgmt::Palette& colors = style.Colors;
  out += " (";
  bool first = true;
  // Opens the next field: a comma after the first, then its colour.
  auto field = [&](std::string_view sgr, std::string_view name) {
    if (!first) out += ',';
    first = false;
    colors.Begin(out, sgr);
    out += name;
  };
  // The status is shown by its value, not by kFlagStatus, though only inside a summary that some
  // bit opened.
  if (tree.Status != Status::MissingStatus) {
    field(colormgmt::Palette::kCyan, "S=");
    out += ToString(tree.Status);
    colors.End(out);
  }
  if (tree.Flags & kFlagLogged) {
    field(colormgmt::Palette::kCyan, "L=");
    appendEnhancedDuration(out, tree.Logged, style.Week);
    colors.End(out);
  }
  // With only the prio and difficulty bits set, prio 3 and difficulty 2 give " (P=3,D=2)" in a
  // plain palette. Fields always come in the order S, L, P, E, D, C.
  if (tree.Flags & kFlagPrio) {
    field(colormgmt::Palette::kGreen, "P=");
    appendInt(out, tree.Prio);
    colors.End(out);
  }
  if (tree.Flags & kFlagEstimate) {
    field(colormgmt::Palette::kGreen, "E=");
    appendEnhancedDuration(out, tree.Estimate, style.Week);
    colors.End(out);
  }
  if (tree.Flags & kFlagDifficulty) {
    field(colormgmt::Palette::kGreen, "D=");
    appendInt(out, tree.Difficulty);
    colors.End(out);
  }
  // Unlike the status, the category needs both a value and its flag.
  if (tree.Category != Category::MissingCat && (tree.Flags & kFlagCategory)) {
    field(colormgmt::Palette::kYellow, "C=");
    out += ToString(tree.Category);
    colors.End(out);
  }
  out += ')';
}

void appendAliasOrNum(std::string& out, const Tree& tree, const ViewStyle& style) {
  out += ' ';
  style.Colors.Begin(out, colormgmt::Palette::kHighlight);
  out += '[';
  if (tree.Alias.empty()) {
    appendInt(out, tree.NumericId);
  } else {
    libs::safetext::AppendPrintable(out, tree.Alias);
  }
  out += ']';
  style.Colors.End(out);
}

void appendTag(std::string& out, const Tree& tree, const ViewStyle& style) {
  if (tree.Tag.empty()) return;
  out += ' ';
  style.Colors.Begin(out, colormgmt::Palette::kHighlight);
  out += '{';
  libs::safetext::AppendPrintable(out, tree.Tag);
  out += '}';
  style.Colors.End(out);
}

void appendItem(std::string& out, std::string_view cursor_id, const Tree& tree,
                const ViewStyle& style) {
  const bool cursor = tree.Id == cursor_id;
  if (cursor) style.Colors.Begin(out, colormgmt::Palette::kRed);
  libs::safetext::AppendPrintable(out, tree.Title);
  if (cursor) style.Colors.End(out);
  appendSummary(out, tree, style);
  if (tree.Flags & kFlagAggregate) out += AggregatedStatsDisplay(tree, style);
  appendTag(out, tree, style);
  appendAliasOrNum(out, tree, style);
  if (!IsUnset(style.Now) && !IsUnset(tree.TimerStarted)) out += RunningTimer(tree, style);
}

void appendLine(std::string& out, std::string_view cursor_id,
                const std::vector<const Tree*>& parents, const Tree& tree,
                const ViewStyle& style) {
  // At each ancestor level, `next` is the node one step down the path, and at the deepest level it
  // is the item itself. The deepest level draws the item's own branch; upper levels draw a bar
  // while more siblings follow. Take A1 under A under Root, with B after A: level 0 gives " │  "
  // because A is not Root's last child, and level 1 gives " └── " because A1 is A's last child.
  for (size_t i = 0; i < parents.size(); ++i) {
    const Tree* next = i + 1 < parents.size() ? parents[i + 1] : &tree;
    const bool last = IsNextLastChild(parents[i], next);
    if (i + 1 == parents.size()) {
      out += last ? " └── " : " ├── ";
    } else {
      out += last ? "    " : " │  ";
    }
  }
  appendItem(out, cursor_id, tree, style);
  out += '\n';
}

}  // namespace

std::string RenderEnhancedDuration(Duration duration, const WorkWeek& week) {
  return appended(appendEnhancedDuration, duration, week);
}

std::string Summary(const Tree& tree, const ViewStyle& style) {
  return appended(appendSummary, tree, style);
}

// Each total is coloured green on its own, leaving the comma and brackets plain.
std::string AggregatedStatsDisplay(const Tree& tree, const ViewStyle& style) {
  if ((tree.Flags & kFlagAggregate) == 0) return "";
  return fmt::format(" [[{},{}]]",
                     style.Colors.Green(fmt::format("ΣL={}", RenderEnhancedDuration(tree.Aggregated.Logged, style.Week))),
                     style.Colors.Green(fmt::format("ΣE={}", RenderEnhancedDuration(tree.Aggregated.Estimate, style.Week))));
}

std::string AliasOrNum(const Tree& tree, const ViewStyle& style) {
  return appended(appendAliasOrNum, tree, style);
}

std::string Tag(const Tree& tree, const ViewStyle& style) {
  return appended(appendTag, tree, style);
}

std::string RenderItem(std::string_view cursor_id, const Tree& tree, const ViewStyle& style) {
  return appended(appendItem, cursor_id, tree, style);
}

std::string RunningTimer(const Tree& tree, const ViewStyle& style) {
  // The shown time is Now minus the timer's start, as formatted by ElapsedString; 12 minutes 30
  // seconds shows as "12m".
  if (IsUnset(style.Now) || IsUnset(tree.TimerStarted)) return "";
  return " " + style.Colors.Running(
                   fmt::format("▶ {}", parsers::ElapsedString(style.Now - tree.TimerStarted)));
}

std::string RenderLine(std::string_view cursor_id, const std::vector<const Tree*>& parents,
                       const Tree& tree, const ViewStyle& style) {
  return appended(appendLine, cursor_id, parents, tree, style);
}

namespace {

// The connectors that continue the tree past the item, before each line of
// its description.
std::string descriptionPrefix(const Tree& tree, const std::vector<const Tree*>& parents) {
  // path[j + 1] is the child of parents[j] on the way down to the item.
  std::vector<const Tree*> path = PathTo(parents, tree);
  std::string prefix;
  for (size_t j = 0; j < parents.size(); ++j) {
    prefix += IsNextLastChild(parents[j], path[j + 1]) ? "    " : " │  ";
  }
  // An item with children keeps a bar under its own branch. For A at depth 1, which has a later
  // sibling and a child, the prefix is " │  " + " │" + "  " = " │   │  ".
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
  // Without a description nothing is rendered, and *refs is left as it is.
  if (tree.Desc.empty()) return "";
  int wrap = kDescriptionWrap;
  // With a width set, the wrap is the room left after the prefix and the frame, clamped to the
  // range from kNarrowestText to kDescriptionWrap. Width 60 with an 8-column prefix gives 48;
  // width 10 gives a negative room, which is raised to 24.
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
  // The comparison is in bytes against the title's 11 characters (sizeof also counts the NUL),
  // while the padding is counted in code points.
  if (text.size() < sizeof(kDescriptionTitle) - 1) text = PadRight(text, 24);
  libs::textbox::BoxOptions box;
  box.Title = kDescriptionTitle;
  box.WrapLimit = wrap;
  return PrependMultiline(tree, libs::textbox::Draw(text, box), parents);
}

namespace {

void appendTree(RenderedView* view, std::string_view cursor_id,
                std::vector<const Tree*>* parents, const Tree& tree, const ViewStyle& style) {
  appendLine(view->Text, cursor_id, *parents, tree, style);
  if (!tree.Desc.empty()) {
    view->Text.append(RenderDescription(*parents, tree, style, &view->Refs));
    view->AnyDescRendered = true;
  }
  // The push makes this item the deepest ancestor of its children. The pop restores the stack, so
  // the next sibling is drawn at this item's level rather than beneath it.
  parents->push_back(&tree);
  for (const auto& child : tree.Children) appendTree(view, cursor_id, parents, *child, style);
  parents->pop_back();
}

}  // namespace

RenderedView RenderCompactTree(std::string_view cursor_id, const std::vector<const Tree*>& parents,
                               const Tree& tree, const ViewStyle& style) {
  RenderedView view;
  // The copy keeps the caller's parents unchanged by the pushes and pops.
  std::vector<const Tree*> path = parents;
  appendTree(&view, cursor_id, &path, tree, style);
  return view;
}

}  // namespace vintu::display
