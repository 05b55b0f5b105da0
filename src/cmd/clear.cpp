/*
 * Registers and runs "clear". It resolves the target item, which is the cursor or a given address,
 * and clears its stat fields, printing nothing on success.
 */
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cmd/commands.h"
#include "cmd/structural_args.h"
#include "interactions/node/node.h"

namespace vintu::cmd {
namespace {

int RunClear(localdb::Db& db, const std::vector<std::string>& args) {
  // TargetOrReport prints its own error with one of the two templates, so a failure here only
  // returns 1.
  auto target =
      TargetOrReport(db, args, "Cannot load cursor: {}\n", "Failed to parse address given: {}\n");
  if (!target) return 1;
  // The target's stat fields are cleared; the item itself stays in the tree.
  auto cleared = interactions::node::ClearStats(db, *target);
  if (!cleared) {
    std::cout << fmt::format("Failed to clear stat flags: {}\n", cleared.error().text);
    return 1;
  }
  return 0;
}

}  // namespace

void RegisterClear(CommandSet& set) {
  auto args = std::make_shared<std::vector<std::string>>();
  CLI::App* app = set.Add(nullptr, "clear [<address>]",
                          "Clear all stats flags (Status, Priority, Estimate, Logged, Difficulty, "
                          "Category) on an item.",
                          [args, &set] { return RunClear(set.Database(), *args); });
  AnyArgs(app, args.get());
}

}  // namespace vintu::cmd
