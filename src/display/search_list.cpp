/*
 * Renders word-search results line by line. statusWords lists what applies to the item,
 * renderTitle turns the match marks in the title into highlighting, and RenderSearchList joins
 * RenderSearchLine for each match.
 */
#include "display/search_list.h"

#include <string_view>

#include <fmt/format.h>

#include "libs/safetext/safetext.h"

namespace vintu::display {
namespace {

// The marked title with its marks turned into highlighting.
std::string renderTitle(std::string_view marked, const colormgmt::Palette& colors) {
  std::string out;
  bool inside = false;
  size_t start = 0;
  // The loop runs once past the end so that the text after the last mark is written. Each mark
  // closes the part before it and is itself dropped; an open mark makes the next part highlighted,
  // any other mark makes it plain. With open mark O and close mark C, "xOyCz" gives "x", a
  // highlighted "y", then "z".
  for (size_t i = 0; i <= marked.size(); ++i) {
    if (i < marked.size() && marked[i] != kMatchOpen && marked[i] != kMatchClose) continue;
    std::string part = libs::safetext::Printable(marked.substr(start, i - start));
    out += inside ? colors.Highlight(part) : part;
    if (i < marked.size()) inside = marked[i] == kMatchOpen;
    start = i + 1;
  }
  return out;
}

std::string statusWords(const SearchMatch& match) {
  std::string words;
  auto add = [&words](std::string_view word) {
    words += words.empty() ? std::string(word) : fmt::format(", {}", word);
  };
  // The three status checks exclude each other, so the list holds at most one status word followed
  // by the flags. Doing with a timer open gives "doing, timer open".
  if (match.Status == Status::Todo) add("todo");
  if (match.Status == Status::Doing) add("doing");
  if (match.Status == Status::Done) add("done");
  if (match.TimerOpen) add("timer open");
  if (match.Queued) add("queued");
  return words;
}

}  // namespace

std::string RenderSearchLine(const SearchMatch& match, const colormgmt::Palette& colors) {
  std::string status = statusWords(match);
  return fmt::format("{}  {}{}\n", libs::safetext::Printable(match.Path),
                     renderTitle(match.MarkedTitle, colors),
                     status.empty() ? "" : fmt::format("  [{}]", status));
}

std::string RenderSearchList(const std::vector<SearchMatch>& matches,
                             const colormgmt::Palette& colors) {
  std::string out;
  for (const SearchMatch& m : matches) out += RenderSearchLine(m, colors);
  return out;
}

}  // namespace vintu::display
