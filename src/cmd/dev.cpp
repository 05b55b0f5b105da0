/*
 * Registers dev, which accepts any arguments and returns 0 without reading them or the database.
 */
#include <memory>
#include <string>
#include <vector>

#include "cmd/commands.h"

namespace vintu::cmd {

void RegisterDev(CommandSet& set) {
  auto args = std::make_shared<std::vector<std::string>>();
  CLI::App* app = set.Add(nullptr, "dev", "Dev only: generic subcommand for vintu development testing",
                          [args] { return 0; });
  AnyArgs(app, args.get());
}

}  // namespace vintu::cmd
