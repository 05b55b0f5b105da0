/*
 * Registers and runs "agg" for the item at an address. Without a second argument it stores
 * aggregates of the item's children's stats. With the second argument "log" it prints their
 * aggregated logged time.
 */
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cmd/commands.h"
#include "cmd/structural_args.h"
#include "interactions/node/node.h"
#include "parsers/standard_duration.h"

namespace vintu::cmd {
namespace {

int RunAgg(localdb::Db& db, const std::vector<std::string>& args) {
  auto cursor = CursorOrReport(db, "Cannot load cursor: {}\n");
  if (!cursor) return 1;
  // Only one or two arguments are accepted: the address and an optional mode.
  if (args.empty() || args.size() > 2) {
    std::cout << "Missing args.\n";
    return 1;
  }
  // ResolveOrReport prints its own error, hence the bare return.
  auto target = ResolveOrReport(db, *cursor, args[0], "Failed to parse address given: {}\n");
  if (!target) return 1;
  if (args.size() == 2) {
    // A second argument other than "log" does nothing and exits with status 0.
    if (args[1] != "log") return 0;
    auto logged = interactions::node::AggregatedLoggedTime(db, *target);
    if (!logged) {
      std::cout << fmt::format("Failed to aggregate logged time: {}\n", logged.error().text);
      return 1;
    }
    std::cout << parsers::StandardDurationString(*logged) << "\n";
    return 0;
  }
  // Storing writes to the item, unlike the "log" path, which only reads.
  auto updated = interactions::node::StoreAggregates(db, *target);
  if (!updated) {
    std::cout << fmt::format("Could not update item with aggregate stats: {}\n",
                             updated.error().text);
    return 1;
  }
  std::cout << "Stats updated with aggregate.\n";
  return 0;
}

}  // namespace

void RegisterAgg(CommandSet& set) {
  auto args = std::make_shared<std::vector<std::string>>();
  CLI::App* app = set.Add(nullptr, "agg <address> [log]",
                          "Aggregates log, difficulty, or estimation data from its children.",
                          [args, &set] { return RunAgg(set.Database(), *args); });
  AnyArgs(app, args.get());
}

}  // namespace vintu::cmd
