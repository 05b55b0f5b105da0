/*
 * Registers show-agg, which toggles the aggregate-stats flag on the item at the given address, or
 * on the cursor's item when no address is given. A failure to load the cursor, resolve the address
 * or toggle the flag prints its message and returns 1; success prints a confirmation and returns
 * 0.
 */
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cmd/commands.h"
#include "cmd/structural_args.h"
#include "interactions/node/node.h"
#include "types/types.h"

namespace vintu::cmd {
namespace {

int RunShowAgg(localdb::Db& db, const std::vector<std::string>& args) {
  auto target =
      TargetOrReport(db, args, "Cannot load cursor: {}\n", "Failed to parse address given: {}\n");
  if (!target) return 1;
  auto toggled = interactions::node::ToggleAggregate(db, *target);
  if (!toggled) {
    std::cout << fmt::format("Could not toggle flag: {}\n", toggled.error().text);
    return 1;
  }
  std::cout << "Toggled agg flag.\n";
  return 0;
}

}  // namespace

void RegisterShowAgg(CommandSet& set) {
  auto args = std::make_shared<std::vector<std::string>>();
  CLI::App* app = set.Add(nullptr, "show-agg [<address>]", "Toggles aggregate stats on an item.",
                          [args, &set] { return RunShowAgg(set.Database(), *args); });
  AnyArgs(app, args.get());
}

}  // namespace vintu::cmd
