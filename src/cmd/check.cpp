/*
 * Registers and runs "check", which lists database problems after optionally repairing them, and
 * exits with 1 when any problem remains.
 */
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cmd/commands.h"
#include "interactions/check/check.h"

namespace vintu::cmd {
namespace {

struct CheckFlags {
  std::vector<std::string> args;
  bool repair = false;
};

// Prints the problems, or "ok" when there are none; returns the exit status.
int report(const std::vector<std::string>& problems) {
  if (problems.empty()) {
    std::cout << "ok\n";
    return 0;
  }
  for (const std::string& line : problems) std::cout << line << "\n";
  // Any reported problem makes the exit status 1.
  return 1;
}

int RunCheck(localdb::Db& db, const CheckFlags& flags) {
  // Repair runs before Check, so the problems printed are those left after repairing.
  if (flags.repair) {
    auto repaired = interactions::check::Repair(db);
    if (!repaired) {
      std::cout << fmt::format("Could not repair: {}\n", repaired.error().text);
      return 1;
    }
    for (const std::string& line : *repaired) std::cout << "repaired: " << line << "\n";
  }
  auto problems = interactions::check::Check(db);
  if (!problems) {
    std::cout << fmt::format("Could not check: {}\n", problems.error().text);
    return 1;
  }
  return report(*problems);
}

}  // namespace

void RegisterCheck(CommandSet& set) {
  // The flags live in a shared_ptr captured by the handler, so CLI11 writes into them during
  // parsing and the handler reads them afterwards.
  auto flags = std::make_shared<CheckFlags>();
  CLI::App* app = set.Add(nullptr, "check",
                          "Checks the database for damage and broken links between items.",
                          [flags, &set] { return RunCheck(set.Database(), *flags); });
  AddBoolFlag(app, "--repair", &flags->repair,
              "Repairs what can be repaired without losing anything, in one transaction.");
  AnyArgs(app, &flags->args);
}

}  // namespace vintu::cmd
