/*
 * Registers set as a placeholder command that accepts any arguments and exits 0 without doing
 * anything.
 */
#include <memory>
#include <string>
#include <vector>

#include "cmd/commands.h"

namespace vintu::cmd {

void RegisterSet(CommandSet& set) {
  auto args = std::make_shared<std::vector<std::string>>();
  CLI::App* app = set.Add(nullptr, "set", "Set / toggle properties on an item.", [args] { return 0; });
  AnyArgs(app, args.get());
}

}  // namespace vintu::cmd
