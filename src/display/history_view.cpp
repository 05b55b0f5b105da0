/*
 * Turns journal entries into the text of the history and undo views. RenderHistory first measures
 * the widest entry number, so that every number is right-aligned to it. It then writes one line
 * per entry from localTime, the printable command line and notes. RenderUndone reuses localTime
 * for its single line.
 */
#include "display/history_view.h"

#include <algorithm>
#include <ctime>

#include <fmt/format.h>

#include "libs/safetext/safetext.h"

namespace vintu::display {
namespace {

// "2006-01-02 15:04:05" in the local zone.
std::string localTime(Time t) {
  std::time_t raw = static_cast<std::time_t>(UnixSeconds(t));
  std::tm local{};
  localtime_r(&raw, &local);
  char buf[32];
  // strftime returns 0 when the text does not fit the buffer, and the time then shows as "?".
  if (std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local) == 0) return "?";
  return buf;
}

std::string notes(const JournalEntry& e) {
  // Rows 1 gives "1 row"; Rows 9 with Undid {11, 10} gives "9 rows, undid 11, 10", with the
  // numbers in their stored order.
  std::string out = fmt::format("{} row{}", e.Rows, e.Rows == 1 ? "" : "s");
  if (!e.Undid.empty()) {
    std::string numbers;
    for (int64_t n : e.Undid) numbers += fmt::format("{}{}", numbers.empty() ? "" : ", ", n);
    out += fmt::format(", undid {}", numbers);
  }
  if (e.Undone) out += ", undone";
  return out;
}

}  // namespace

std::string RenderHistory(const std::vector<JournalEntry>& entries) {
  size_t width = 1;
  // Numbers 12, 11 and 9 give a width of 2, so 9 is written as " 9".
  for (const JournalEntry& e : entries) width = std::max(width, fmt::format("{}", e.Number).size());
  std::string out;
  for (const JournalEntry& e : entries) {
    out += fmt::format("  {:>{}}  {}  {}  ({})\n", e.Number, width, localTime(e.When),
                       libs::safetext::Printable(e.CommandLine), notes(e));
  }
  return out;
}

std::string RenderUndone(const JournalEntry& entry) {
  return fmt::format("Undid: {} ({})\n", libs::safetext::Printable(entry.CommandLine),
                     localTime(entry.When));
}

}  // namespace vintu::display
