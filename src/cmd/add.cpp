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

constexpr char kEstimateHelp[] =
    "Sets the item's Estimate. Valid Estimate takes the format of a duration string.\n"
    "A duration string is a squence of positive numbers with a unit suffix. E.g. \"300s\", "
    "\"1.5w3d\", \"4h30m\".\n"
    "Valid time units are \"s\" (seconds), \"m\" (minutes), \"h\" (hours), \"d\" (days), \"w\" "
    "(weeks).";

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
  ItemFlags& f = *flags;
  AddStringFlag(app, "-t,--title", &f.title, "Sets the item's title.");
  f.status_opt = AddStringFlag(app, "-s,--status", &f.status,
                               "Sets the item's Status. Valid Statuses are Todo, Doing, and Done.");
  f.priority_opt = AddStringFlag(app, "-p,--priority", &f.priority,
                                 "Sets the item's Priority. Valid Priority is >= 0.");
  f.difficulty_opt = AddStringFlag(app, "-d,--difficulty", &f.difficulty,
                                   "Sets the item's Difficulty. Valid Difficulty is >= 0.");
  f.estimate_opt = AddStringFlag(app, "-e,--estimate", &f.estimate, kEstimateHelp);
  AddStringFlag(app, "-a,--alias", &f.alias,
                "Sets the item's alias. This name can be used to address the item instead of "
                "using \nthe default numbered address.");
  AddStringFlag(app, "--tag", &f.tag,
                "Sets the item's tag. This is an arbitrary string for aesthetic purposes only.");
  f.category_opt = AddStringFlag(app, "-c,--category", &f.category,
                                 "Sets the item's Category. Valid Categories are Research, "
                                 "Planning, Execution, and Communication.");
  f.desc_opt = AddOptionalValueFlag(
      app, "--desc", &f.desc, kDescEditor,
      "Sets the item's description. If a file is specified that will be used as the "
      "description.\nOtherwise, a text editor will be opened.");
  f.log_opt = AddStringFlag(app, "-l,--log", &f.log,
                            "Sets the initially logged time for the item. Same format as the "
                            "Estimate.");
  AddBoolFlag(app, "-[,--open-interval", &f.open_interval,
              "Opens a timer on this item. When the timer is closed the duration will be "
              "automatically added to the logged time.");
  AnyArgs(app, &f.args);
}

}  // namespace vintu::cmd
