/*
 * Registers undo, which takes back the newest N recorded changes through the journal and prints
 * one line per entry undone. RunUndo checks the count, then the journal setting, and then calls
 * journal::Undo. An empty result means nothing was left, and like any failure it exits 1. The long
 * help given through SetLongHelp documents the journal for users.
 */
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cmd/commands.h"
#include "config/config.h"
#include "display/history_view.h"
#include "interactions/journal/journal.h"
#include "parsers/integer.h"

namespace vintu::cmd {
namespace {

constexpr char kUndoHelp[] =
    "Takes back the newest N changes that are not taken back yet (default 1), newest first, in one "
    "transaction, and prints \"Undid: <command line> (<time>)\" for each. Every command that "
    "changes items, addresses, aliases, descriptions, timers or the queue records one entry in the "
    "change journal, with each row it inserted, updated or deleted as it was before (a command "
    "that commits twice, as update does before it opens the description editor, records two). Undo "
    "restores those rows exactly, a whole cp -R or del -R included, and puts the cursor back where "
    "the change found it; when the cursor is left on an item that no longer exists, it moves to "
    "the nearest ancestor that does. Moving the cursor alone (go), the numbered references of the "
    "view, the stored models and the account are not recorded. An undo is itself an entry: a "
    "second undo takes the first back (redo), and the changes it had taken back count as not taken "
    "back again. \"vintu history\" lists the entries. The journal keeps the newest journal_entries "
    "changes (config.toml, default 1000); 0 turns it off and forgets it. With nothing left to take "
    "back it prints \"Nothing to undo\" and exits with status 1; when a change cannot be restored "
    "exactly (the file was changed outside vintu), nothing is changed and the status is 1.";

// The count `args` names: 1 when none; none after printing why.
std::optional<int64_t> countOrReport(const std::vector<std::string>& args) {
  // No argument means one change. The count is checked before the journal setting, so a bad count
  // is reported even when the journal is off.
  if (args.empty()) return 1;
  auto count = parsers::ParseInteger(args.front());
  // Extra arguments, non-integers, zero and negatives all get the same message, so "undo 0" and
  // "undo 2 3" both fail.
  if (args.size() > 1 || !count || *count < 1) {
    std::cout << "Give the number of changes to take back: a whole number, 1 "
                 "or more.\n";
    return std::nullopt;
  }
  return *count;
}

int RunUndo(localdb::Db& db, const std::vector<std::string>& args, const config::Config& c) {
  auto count = countOrReport(args);
  if (!count) return 1;
  // An unset journal_entries is treated the same as 0 here.
  if (c.JournalEntries.value_or(0) <= 0) {
    std::cout << "Nothing to undo: the journal is off (journal_entries = 0 in "
                 "config.toml).\n";
    return 1;
  }
  auto undone = interactions::journal::Undo(db, *count);
  if (!undone) {
    std::cout << fmt::format("Could not undo: {}\n", undone.error().text);
    return 1;
  }
  // An empty list with no error means nothing was left to take back, and that gives status 1, not
  // 0.
  if (undone->empty()) {
    std::cout << "Nothing to undo\n";
    return 1;
  }
  // Entries print in the order Undo returned them.
  for (const JournalEntry& entry : *undone) std::cout << display::RenderUndone(entry);
  return 0;
}

}  // namespace

void RegisterUndo(CommandSet& set) {
  auto args = std::make_shared<std::vector<std::string>>();
  CLI::App* app = set.Add(nullptr, "undo [<count>]", "Takes back the last change (or the last N).",
                          [args, &set] { return RunUndo(set.Database(), *args, set.Settings()); });
  set.SetLongHelp(app, kUndoHelp);
  AnyArgs(app, args.get());
}

}  // namespace vintu::cmd
