// The change journal as `vintu history` and `vintu undo` show it. Returned
// as text; nothing is printed. Command lines are shown with their control
// characters replaced (libs/safetext).
#pragma once

#include <string>
#include <vector>

#include "types/journal_entry.h"

namespace vintu::display {

// One line per entry, in the order given: its number (right-aligned), its
// local time ("2006-01-02 15:04:05"), its command line, then in parentheses how
// many rows it touched, the entries it took back ("undid 12, 11") and "undone"
// when it is taken back now:
//   "  12  2025-01-02 15:04:05  del -R 5  (24 rows, undone)\n".
// "" for no entries.
std::string RenderHistory(const std::vector<JournalEntry>& entries);

// "Undid: <command line> (<local time>)\n".
std::string RenderUndone(const JournalEntry& entry);

}  // namespace vintu::display
