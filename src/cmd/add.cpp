/*
 * Registers and runs "add". The handler builds the item record from the flags and picks the
 * parent, which is the cursor or an address given as an argument. It then takes the description
 * from the editor or a file and creates the item with one call. Each step before creation that
 * fails exits without writing to the database.
 */
#include <iostream>
#include <memory>
#include <optional>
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

int RunAdd(localdb::Db& db, const ItemFlags& flags, const config::Config& c) {
  // The title is checked before the database is touched at all.
  if (flags.title.empty()) return logger::Fatal("Must provide title for node.");
  auto fields = ItemRecordFromFlags(flags, c.Week());
  if (!fields) return logger::Fatal(fields.error().Message, fields.error().Cause);
  TreeRecord record = std::move(*fields);

  // The cursor is the default parent and is also passed to the address lookup.
  auto cursor = interactions::cursor::Current(db);
  if (!cursor) {
    std::cout << fmt::format("Cannot load cursor: {}\n", cursor.error().text);
    return 1;
  }
  std::string parent = *cursor;
  if (!flags.Address().empty()) {
    logger::Debugf("Attepting to parse: {}", flags.Address());
    auto found = interactions::address::ParseAndFindAddress(db, *cursor, flags.Address());
    if (!found) {
      std::cout << fmt::format("Failed to parse address given: {}\n", found.error().text);
      return 1;
    }
    parent = *found;
  }

  // The description comes first, from its file or from the editor, so that a
  // failure leaves no item behind; the item is created with it in one step.
  std::optional<interactions::desc::EditedText> edited;
  // A given --desc whose value is kDescEditor opens the editor on empty text; any other value is
  // read as a file path.
  if (Given(flags.desc_opt) && flags.desc == kDescEditor) {
    auto text = interactions::desc::RunEditor("", c.Editor);
    if (!text) {
      std::cout << text.error().message;
      return text.error().exit_status;
    }
    edited.emplace(std::move(*text));
    record.Desc = edited->text;
  } else if (Given(flags.desc_opt)) {
    logger::Debugf("From file here.");
    auto text = ReadDescFile(flags.desc);
    if (!text) {
      std::cout << fmt::format("Could not read file: {}\n", text.error().text);
      return 1;
    }
    record.Desc = *text;
  }

  auto id = interactions::node::CreateItem(db, record, parent, flags.open_interval);
  if (!id) {
    // If creation fails after an editor session, Keep's text for that edit is printed before the
    // fatal log.
    if (edited) std::cout << interactions::desc::Keep(*edited);
    return logger::Fatal("", id.error());
  }
  // Finish runs only once the item exists.
  if (edited) std::cout << interactions::desc::Finish(*edited).message;
  return 0;
}

}  // namespace

void RegisterAdd(CommandSet& set) {
  auto flags = std::make_shared<ItemFlags>();
  // open_interval starts true here, so a new item starts its timer unless the flag turns it off.
  flags->open_interval = true;
  CLI::App* app = set.Add(nullptr, "add [<address>]", "Adds an item to the project tree.",
                          [flags, &set] { return RunAdd(set.Database(), *flags, set.Settings()); });
  AddItemFlags(app, flags.get(),
               {"Sets",
                "Sets the item's description. If a file is specified that will be used as the "
                "description.\nOtherwise, a text editor will be opened.",
                "Sets the initially logged time for the item. Same format as the Estimate."});
  set.SetLongHelp(app,
                  "Adds an item to the project tree and starts its timer, which \"vintu update "
                  "-]\" closes, logging the time it ran; --open-interval=false adds it without "
                  "one.");
  AnyArgs(app, &flags->args);
}

}  // namespace vintu::cmd
