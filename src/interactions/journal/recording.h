// Keeping the change journal: the write hook the program's entry point gives
// its database handle, so that every outermost write transaction records the
// rows it changes as one entry, committed with them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "localdb/localdb.h"

namespace vintu::interactions::journal {

// The command line `args` (the words after the program's name) as a shell
// would take it back: words joined by spaces, a word with anything but
// letters, digits and _ - . / : = , + @ % ^ in single quotes ('it'\''s').
std::string CommandLineText(const std::vector<std::string>& args);

// The hook that records the entries of `command_line`, keeping the newest
// `keep` of them. Each outermost write transaction:
// - begins by reading the root of every table and index when
//   `probe_every_root` (schema::ProbeRoots), else those of the journal's
//   tables and index (schema::ProbeJournalRoots): a damaged one fails it
//   before any write, so a command never writes to a file whose damage it
//   has not yet read, while commands that only read pay nothing for it;
// - then captures the changes to the journaled tables (in memory, as
//   SQLite makes them: reads and other programs pay nothing);
// - when it commits, writes them as the entry numbered after the newest,
//   with the time and `command_line`, unless it changed no row or only the
//   cursor's (moving the cursor alone is no change), and removes the entries
//   older than the newest `keep`, in the same transaction.
// With `keep` 0 or less nothing is recorded, and a write forgets any journal
// the file holds (it would no longer match the items).
localdb::WriteHook Hook(std::string command_line, int64_t keep, bool probe_every_root);

}  // namespace vintu::interactions::journal
