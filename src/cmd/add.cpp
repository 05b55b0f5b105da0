#include <iostream>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "cmd/commands.h"
#include "cmd/item_flags.h"
#include "interactions/address/address.h"
#include "interactions/desc/edit.h"
#include "interactions/node/node.h"
#include "logger/logger.h"
#include "store/address_space/address_space.h"
#include "store/intervals/intervals.h"

namespace vintu::cmd {
namespace {

namespace as = store::address_space;

int RunAdd(const ItemFlags& flags) {
  if (flags.title.empty()) LogFatal("Must provide title for node.");
  TreeRecord record = ItemRecordFromFlags(flags);

  auto cursor = as::LoadCursor(as::kUserCursor);
  if (!cursor) {
    std::cout << fmt::format("Cannot load cursor: {}\n", cursor.error().text);
    return 0;
  }
  std::string parent = *cursor;
  if (!flags.Address().empty()) {
    logger::Debugf("Attepting to parse: {}", flags.Address());
    auto found = interactions::address::ParseAndFindAddress(*cursor, flags.Address());
    if (!found) {
      std::cout << fmt::format("Failed to parse address given: {}\n", found.error().text);
      return 0;
    }
    parent = *found;
  }

  // A description file is read before anything is written, so an unreadable
  // file leaves no item behind.
  bool edit_desc = Given(flags.desc_opt) && flags.desc == kDescEditor;
  if (Given(flags.desc_opt) && !edit_desc) {
    logger::Debugf("From file here.");
    auto text = ReadDescFile(flags.desc);
    if (!text) {
      std::cout << fmt::format("Could not read file: {}\n", text.error().text);
      return 1;
    }
    record.Desc = *text;
  }

  auto id = interactions::node::CreateNodeWithAddress(record, parent);
  if (!id) LogFatal("", id.error());

  if (flags.open_interval) {
    if (auto opened = store::intervals::SetOpeningInterval(*id); !opened) {
      logger::Warnf("Could not open interval: {}", opened.error().text);
    }
  }
  if (edit_desc) interactions::desc::InteractiveDescFlow(*id, "");
  return 0;
}

}  // namespace

void RegisterAdd(CommandSet& set) {
  auto flags = std::make_shared<ItemFlags>();
  flags->open_interval = true;
  CLI::App* app = set.Add(nullptr, "add [<address>]", "Adds an item to the project tree.",
                          [flags] { return RunAdd(*flags); });
  AddItemFlags(app, flags.get(),
               {"Sets",
                "Sets the item's description. If a file is specified that will be used as the "
                "description.\nOtherwise, a text editor will be opened.",
                "Sets the initially logged time for the item. Same format as the Estimate."});
  AnyArgs(app, &flags->args);
}

}  // namespace vintu::cmd
