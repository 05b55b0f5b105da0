/*
 * Registers dq, which removes an entry from the work Q. RunDq resolves its first argument against
 * the Q's root rather than the cursor, then asks RemoveFromQ to drop that item. Each of these
 * prints a message and returns 1: a missing argument, a failed lookup, a failed removal, or an
 * address that resolves but is not in the Q.
 */
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cmd/commands.h"
#include "interactions/address/address.h"
#include "interactions/q/q.h"

namespace vintu::cmd {
namespace {

int RunDq(localdb::Db& db, const std::vector<std::string>& args) {
  if (args.empty()) {
    std::cout << "Address argument is required.\n";
    return 1;
  }
  auto root = interactions::q::GetQ(db);
  if (!root) {
    std::cout << fmt::format("Cannot load cursor: {}\n", root.error().text);
    return 1;
  }
  auto target = interactions::address::ParseAndFindAddress(db, *root, args.front());
  if (!target) {
    std::cout << fmt::format("Failed to parse address given: {}\n", target.error().text);
    return 1;
  }
  auto removed = interactions::q::RemoveFromQ(db, *target);
  if (!removed) {
    std::cout << fmt::format("Could not remove item from Q: {}\n", removed.error().text);
    return 1;
  }
  // The removal ran without error but reported false, meaning the resolved item is not queued.
  if (!*removed) {
    std::cout << fmt::format("Not an entry of the work Q: {}\n", args.front());
    return 1;
  }
  std::cout << "Removed item to Q.\n";
  return 0;
}

}  // namespace

void RegisterDq(CommandSet& set) {
  auto args = std::make_shared<std::vector<std::string>>();
  CLI::App* app = set.Add(nullptr, "dq <number>", "Remove task from the work Q.",
                          [args, &set] { return RunDq(set.Database(), *args); });
  AnyArgs(app, args.get());
}

}  // namespace vintu::cmd
