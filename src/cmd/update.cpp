#include <iostream>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "cmd/commands.h"
#include "cmd/item_flags.h"
#include "dbutils/transaction.h"
#include "interactions/address/address.h"
#include "interactions/desc/edit.h"
#include "interactions/node/node.h"
#include "logger/logger.h"
#include "parsers/standard_duration.h"
#include "store/address_space/address_space.h"
#include "store/intervals/intervals.h"
#include "store/tree/tree.h"

namespace vintu::cmd {
namespace {

namespace as = store::address_space;
namespace intervals = store::intervals;

int RunUpdate(const ItemFlags& flags) {
  auto cursor = as::LoadCursor(as::kUserCursor);
  if (!cursor) {
    std::cout << "Could not load cursor.";
    return 0;
  }
  std::string target = *cursor;
  if (!flags.Address().empty()) {
    auto found = interactions::address::ParseAndFindAddress(*cursor, flags.Address());
    if (!found) {
      std::cout << fmt::format("Failed to parse address given: {}", found.error().text);
      return 0;
    }
    target = *found;
  }
  TreeRecord record = ItemRecordFromFlags(flags);
  Duration logged = record.Logged;
  record.Logged = Duration{0};

  // The description: the file is read before anything is written; the
  // current text is fetched for the editor.
  bool desc_given = Given(flags.desc_opt);
  bool edit_desc = desc_given && flags.desc == kDescEditor;
  std::string current_desc;
  std::string file_desc;
  if (desc_given) {
    logger::Debugf("fileName: {}\n", flags.desc);
    auto current = store::tree::GetDesc(target);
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
      file_desc = *text;
    }
  }

  // Timer changes, the field update and a file description happen together or not at all.
  auto tx = dbutils::Transaction::Begin();
  if (!tx) {
    std::cout << "Could not update node.";
    return 0;
  }
  if (flags.open_interval) {
    if (auto opened = intervals::SetOpeningInterval(target); !opened) {
      logger::Warnf("Could not set open interval: {}", opened.error().text);
      return 0;
    }
  }
  Duration elapsed{0};
  if (flags.close_interval) {
    auto closed = intervals::SetClosingInterval(target);
    if (!closed) {
      logger::Warnf("Could not set closing interval: {}", closed.error().text);
      return 0;
    }
    elapsed = *closed;
    record.SetLogged();
    if (auto cleared = intervals::ClearIntervals(target); !cleared) {
      logger::Warnf("Could not clear interval after closing.");
      return 0;
    }
  }
  logger::Debugf("Adding duration: {}", parsers::StandardDurationString(elapsed));
  auto updated = interactions::node::UpdateNodeWithAddress(target, elapsed + logged, record);
  if (!updated) {
    std::cout << "Could not update node.";
    return 0;
  }
  if (desc_given && !edit_desc) {
    if (auto stored = store::tree::UpdateDesc(target, file_desc); !stored) {
      std::cout << fmt::format("Cannot attach description to task: {}\n", stored.error().text);
      return 0;
    }
  }
  if (auto committed = tx->Commit(); !committed) {
    std::cout << "Could not update node.";
    return 0;
  }
  // The editor runs outside the transaction: no lock is held while the user types.
  if (edit_desc) interactions::desc::InteractiveDescFlow(target, current_desc);
  return 0;
}

}  // namespace

void RegisterUpdate(CommandSet& set) {
  auto flags = std::make_shared<ItemFlags>();
  CLI::App* app = set.Add(nullptr, "update [<address>]", "Updates an item on the project tree.",
                          [flags] { return RunUpdate(*flags); });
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
