/*
 * Runs the update command on one item of the project tree: the target is the cursor's item, or the
 * item that an address argument names relative to it. The flags become an ItemChange whose record
 * fields travel with the added logged time and the timer flags, and node::ChangeItem applies it. A
 * failure is reported by the step it stopped at. A description file is read before the change,
 * while the editor opens on the old text only after the change has succeeded. RegisterUpdate ties
 * the shared flags and this run to the command set.
 */
#include <iostream>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "cmd/commands.h"
#include "cmd/item_flags.h"
#include "interactions/address/address.h"
#include "interactions/cursor/cursor.h"
#include "interactions/desc/edit.h"
#include "interactions/node/node.h"
#include "logger/logger.h"

namespace vintu::cmd {
namespace {

namespace node = interactions::node;

// The update command's report of a failed change; returns the exit status.
int reportFailure(const node::ChangeFailure& failure) {
  using Step = node::ChangeFailure::Step;
  // Every step but kLogged ends at status 1. A failed addition to the logged time goes to
  // logger::Fatal with its error, and the status Fatal returns becomes the command's.
  switch (failure.step) {
    case Step::kOpenTimer:
      logger::Errorf("Could not set open interval: {}", failure.error.text);
      break;
    case Step::kCloseTimer:
      logger::Errorf("Could not set closing interval: {}", failure.error.text);
      break;
    case Step::kClearTimer:
      logger::Errorf("Could not clear interval after closing.");
      break;
    case Step::kLogged:
      return logger::Fatal("Could not add to the logged time.", failure.error);
    case Step::kUpdate:
      std::cout << "Could not update node.\n";
      break;
    case Step::kDesc:
      std::cout << fmt::format("Cannot attach description to task: {}\n", failure.error.text);
      break;
  }
  return 1;
}

int RunUpdate(localdb::Db& db, const ItemFlags& flags, const config::Config& c) {
  auto cursor = interactions::cursor::Current(db);
  if (!cursor) {
    std::cout << "Could not load cursor.\n";
    return 1;
  }
  std::string target = *cursor;
  // An empty address keeps the cursor's item. A given address that fails to parse or match ends
  // the run with status 1 before anything changes.
  if (!flags.Address().empty()) {
    auto found = interactions::address::ParseAndFindAddress(db, *cursor, flags.Address());
    if (!found) {
      std::cout << fmt::format("Failed to parse address given: {}\n", found.error().text);
      return 1;
    }
    target = *found;
  }
  node::ItemChange change;
  auto fields = ItemRecordFromFlags(flags, c.Week());
  if (!fields) return logger::Fatal(fields.error().Message, fields.error().Cause);
  change.fields = std::move(*fields);
  // The logged time moves from the fields into change.log as the amount to add, and the record's
  // own Logged is zeroed.
  change.log = change.fields.Logged;
  change.fields.Logged = Duration{0};
  change.open_timer = flags.open_interval;
  change.close_timer = flags.close_interval;

  // The description: a file is read before anything is written; for the
  // editor, the current text is fetched first.
  bool desc_given = Given(flags.desc_opt);
  bool edit_desc = desc_given && flags.desc == kDescEditor;
  std::string current_desc;
  if (desc_given) {
    logger::Debugf("fileName: {}\n", flags.desc);
    // The description is fetched in both cases, so a target whose description cannot be read stops
    // the run with nothing changed, even though only the editor uses the text.
    auto current = interactions::node::Description(db, target);
    if (!current) {
      std::cout << fmt::format("Could not fetch existing description: {}\n",
                               current.error().text);
      return 1;
    }
    current_desc = *current;
    if (!edit_desc) {
      std::cout << "From file here.\n";
      auto text = ReadDescFile(flags.desc);
      if (!text) {
        std::cout << fmt::format("Could not read file: {}\n", text.error().text);
        return 1;
      }
      change.desc = *text;
    }
  }

  auto changed = node::ChangeItem(db, target, change);
  if (!changed) return reportFailure(changed.error());
  // The editor runs after the change is committed: no lock is held while the user types.
  if (!edit_desc) return 0;
  // This is reached only when the editor was chosen, and its outcome supplies both the printed
  // message and the exit status.
  const interactions::desc::EditOutcome edited = interactions::desc::EditDesc(db, target, current_desc, c.Editor);
  std::cout << edited.message << std::flush;
  return edited.exit_status;
}

}  // namespace

void RegisterUpdate(CommandSet& set) {
  // The flags are shared with the run callback, which outlives this function, so both see the
  // ItemFlags that the parser fills in.
  auto flags = std::make_shared<ItemFlags>();
  CLI::App* app = set.Add(nullptr, "update [<address>]", "Updates an item on the project tree.",
                          [flags, &set] { return RunUpdate(set.Database(), *flags, set.Settings()); });
  AddItemFlags(
      app, flags.get(),
      {"Updates",
       "Updates the item's description. If a file is specified that will be used as the "
       "description.\nand the old description will be overwritten. Otherwise, a text editor will "
       "be opened with the existing description.",
       "Updates the existing logged time by adding the time given to it. Valid additional logged "
       "time\ntakes the same format as the Estimate."});
  AddBoolFlag(app, "-],--close-interval", &flags->close_interval,
              "Closes timer and adds time passed to logged time.");
  AnyArgs(app, &flags->args);
}

}  // namespace vintu::cmd
