/*
 * Registers q, which either lists the work queue or adds one item to it. With no arguments it
 * prints the listing trace and renders the queue as a tree. With an argument it resolves the first
 * one against the cursor, reads that item's thin address and adds its id and alias under the
 * "tree" kind. Every failure prints a message and returns 1.
 */
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cmd/commands.h"
#include "config/config.h"
#include "display/flat_list.h"
#include "interactions/address/address.h"
#include "interactions/cursor/cursor.h"
#include "interactions/q/q.h"

namespace vintu::cmd {
namespace {

int RunQ(localdb::Db& db, const std::vector<std::string>& args, const config::Config& c,
         colormgmt::Palette colors) {
  if (args.empty()) {
    std::string trace;
    auto queue = interactions::q::ListQ(db, trace);
    // The trace is printed before the error check, so it shows even when listing fails.
    std::cout << trace;
    if (!queue) {
      std::cout << fmt::format("Could not fetch reference list: {}\n", queue.error().text);
      return 1;
    }
    std::cout << display::RenderDisplayTree(**queue, {c.Week(), colors}) << "\n";
    return 0;
  }
  auto cursor = interactions::cursor::Current(db);
  if (!cursor) {
    std::cout << fmt::format("Cannot load cursor: {}\n", cursor.error().text);
    return 1;
  }
  // Only the first argument is used, and any further ones are ignored.
  auto target = interactions::address::ParseAndFindAddress(db, *cursor, args.front());
  if (!target) {
    std::cout << fmt::format("Failed to parse address given: {}\n", target.error().text);
    return 1;
  }
  auto address = interactions::address::GetAddress(db, *target);
  if (!address) {
    std::cout << fmt::format("Could not get thin address: {}\n", address.error().text);
    return 1;
  }
  auto added = interactions::q::AddToQ(db, "tree", address->Id, address->Alias);
  if (!added) {
    std::cout << fmt::format("Could not add item to Q: {}\n", added.error().text);
    return 1;
  }
  std::cout << "Added item to Q.\n";
  return 0;
}

}  // namespace

void RegisterQ(CommandSet& set) {
  auto args = std::make_shared<std::vector<std::string>>();
  CLI::App* app =
      set.Add(nullptr, "q [<address>]", "Add and remove tasks from the work Q.",
              [args, &set] { return RunQ(set.Database(), *args, set.Settings(), set.Colors()); });
  AnyArgs(app, args.get());
}

}  // namespace vintu::cmd
