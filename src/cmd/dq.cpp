#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cmd/commands.h"
#include "interactions/address/address.h"
#include "interactions/q/q.h"
#include "store/address_space/address_space.h"

namespace vintu::cmd {
namespace {

namespace as = store::address_space;

int RunDq(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::cout << "Address argument is required.\n";
    return 1;
  }
  auto root = interactions::q::GetQ();
  if (!root) {
    std::cout << fmt::format("Cannot load cursor: {}", root.error().text);
    return 1;
  }
  auto target = interactions::address::ParseAndFindAddress(*root, args.front());
  if (!target) {
    std::cout << fmt::format("Failed to parse address given: {}", target.error().text);
    return 1;
  }
  // Only entries, the direct children of the queue root, are ever removed.
  auto entry = as::GetAddress(*target);
  if (!entry || entry->ParentId != *root) {
    std::cout << fmt::format("Not an entry of the work Q: {}\n", args.front());
    return 1;
  }
  auto removed = as::DeleteAddress(interactions::address::NewThinAddress(*target));
  if (!removed) {
    std::cout << fmt::format("Could not remove item from Q: {}", removed.error().text);
    return 1;
  }
  std::cout << "Removed item to Q.\n";
  return 0;
}

}  // namespace

void RegisterDq(CommandSet& set) {
  auto args = std::make_shared<std::vector<std::string>>();
  CLI::App* app = set.Add(nullptr, "dq", "Remove task from the work Q.",
                          [args] { return RunDq(*args); });
  AnyArgs(app, args.get());
}

}  // namespace vintu::cmd
