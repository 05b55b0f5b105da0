/*
 * Implements the entry points that run before the normal command setup. Completion and the
 * completion-script entry both take their word from args[2], after the program and entry names,
 * and treat a shorter list as an empty word.
 */
#include "cmd/entry_points.h"

#include <iostream>

#include "cmd/commands.h"
#include "config/config.h"
#include "interactions/complete/complete.h"
#include "logger/logger.h"

namespace vintu::cmd {
namespace {

// A level above every message: completion writes nothing but its candidates.
constexpr int64_t kSilent = 7;

}  // namespace

int RunCompleteEntry(const std::vector<std::string>& args) {
  logger::Setup(kSilent);
  auto config = config::ReadExistingConfig();
  // Every failure here returns 0 with no output, so the shell just sees no candidates.
  if (!config) return 0;
  auto candidates =
      interactions::complete::CompleteInFile(config->DBFilePath, args.size() > 2 ? args[2] : "");
  if (!candidates) return 0;
  for (const std::string& c : *candidates) std::cout << c << "\n";
  return 0;
}

int RunManEntry() {
  std::cout << ManPage();
  return 0;
}

int RunCompletionEntry(const std::vector<std::string>& args) {
  auto script = CompletionScript(args.size() > 2 ? args[2] : "");
  if (!script) return 1;
  std::cout << *script;
  return 0;
}

}  // namespace vintu::cmd
