/*
 * Renders the plan as framed text boxes and the unplanned items as an indented list.
 * DisplayAbstractEvents wraps each summary, frames the lines through CalLines and framed, and adds
 * a time line and a border per entry. Padding counts UTF-8 code points so that multibyte text
 * lines up.
 */
#include "scheduler/day_view.h"

#include <fmt/format.h>

#include "libs/safetext/safetext.h"
#include "parsers/standard_duration.h"

namespace vintu::display {
namespace {

using libs::scheduler::AbstractEvent;
using libs::scheduler::PredictedItem;
using wire::FormatClock12;

constexpr size_t kCalendarWidth = 40;
constexpr char kBorder[] = "+----------------------------------------+";

size_t codePoints(std::string_view text) {
  size_t count = 0;
  for (char c : text) {
    // Counts every byte except UTF-8 continuation bytes (10xxxxxx), so "ééé", 6 bytes, counts 3.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

// "|{:<40}|" with the width counted in code points.
std::string framed(std::string_view text) {
  size_t used = codePoints(text);
  size_t pad = used < kCalendarWidth ? kCalendarWidth - used : 0;
  // An empty argument formatted with width pad gives pad spaces; a line already 40 or wider gets
  // none.
  return fmt::format("|{}{:{}}|", text, "", pad);
}

}  // namespace

std::vector<std::string> CalLines(const std::vector<libs::wordwrap::Line>& wrapped_lines) {
  std::vector<std::string> lines;
  lines.reserve(wrapped_lines.size());
  for (const libs::wordwrap::Line& words : wrapped_lines) {
    lines.push_back(framed(fmt::format("{}", fmt::join(words, " "))));
  }
  return lines;
}

std::string DisplayAbstractEvents(const std::vector<AbstractEvent>& events) {
  // The last entry is the day-end marker and is never drawn, so fewer than two entries draw
  // nothing.
  if (events.size() < 2) return "";
  std::vector<std::string> lines{kBorder};
  for (size_t i = 0; i + 1 < events.size(); ++i) {
    const AbstractEvent& event = events[i];
    auto wrapped = libs::wordwrap::WordWrap(libs::safetext::Printable(event.Summary),
                                           libs::wordwrap::kCalendarWWOpts);
    for (std::string& line : CalLines(wrapped.Lines)) lines.push_back(std::move(line));
    lines.push_back(
        framed(fmt::format("{} - {}", FormatClock12(event.Start), FormatClock12(event.End))));
    lines.push_back(kBorder);
  }
  return fmt::format("{}", fmt::join(lines, "\n"));
}

std::string DisplayNotPlanned(const std::vector<PredictedItem>& items) {
  if (items.empty()) return "";
  std::string text = "Not planned today:\n";
  for (const PredictedItem& item : items) {
    std::string title = libs::safetext::Printable(item.Item->Title);
    std::string length = parsers::StandardDurationString(item.Length);
    // Remaining equals Length when Cursor is 0, that is when nothing of the item is planned or
    // logged.
    if (item.Remaining() == item.Length) {
      text += fmt::format("  {} ({})\n", title, length);
    } else {
      text += fmt::format("  {} ({} of {})\n", title,
                          parsers::StandardDurationString(item.Remaining()), length);
    }
  }
  return text;
}

}  // namespace vintu::display
