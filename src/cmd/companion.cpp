/*
 * Holds the one table of companion commands, spots a command line that names one, replaces the
 * process with the companion program, and builds companion commands into a CommandSet.
 * RegisterCompanion walks the table in order and hangs each command under the root or under its
 * parent, which must already be built in this run. Each built command gets its own CompanionCall,
 * which CLI fills with positional arguments and boolean flag values while parsing. Its handler
 * fills in which flags appeared only at run time, after parsing, and then passes the call to the
 * registered companion handler.
 */
#include "cmd/companion.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <map>
#include <memory>
#include <string_view>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "logger/logger.h"
#include "types/error.h"

namespace vintu::cmd {

// Built once on first use; a parent must come before its children because RegisterCompanion only
// finds parents it has already built.
const std::vector<CompanionCommand>& CompanionCommands() {
  static const std::vector<CompanionCommand> commands = {
      {"autoscheduler",
       "autoscheduler",
       "Reads Google Cal and automatically schedules tasks around existing events.",
       {{"-c,--commit", "Commit predictions to the Estimate."},
        {"-f,--force", "Override Estimates with predictions even if they exist."}}},
      {"change", "change", "change user account email", {}},
      {"change email",
       "email <new_email>",
       "change email in ssh keys, toml.config, and on vintu remote server atomically",
       {}},
      {"change key", "key", "change ssh keys registered", {}},
      {"register",
       "register",
       "Registers your vintu account using your ssh keys. Only the public key is saved.",
       {}},
  };
  return commands;
}

std::string_view FirstCommandWord(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '-') return argv[i];
  }
  return "";
}

bool IsCompanionCommand(std::string_view word) {
  for (const CompanionCommand& c : CompanionCommands()) {
    // A word equal to a Path with no space is a top-level command, so "change email" never matches
    // even though it is a Path.
    if (word == c.Path && word.find(' ') == std::string_view::npos) return true;
  }
  return false;
}

int ExecCompanion(char** argv) {
  char self[PATH_MAX];
  // readlink does not end the buffer with a NUL, so the path is built from the n bytes it reports.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n < 0) {
    return logger::Fatal("Could not start vintu-account.",
                         ErrnoError("readlink", "/proc/self/exe", errno));
  }
  std::string path(self, static_cast<size_t>(n));
  // Keeps the directory and swaps the file name, e.g. "/usr/bin/vintu" becomes
  // "/usr/bin/vintu-account".
  path = fmt::format("{}/{}", path.substr(0, path.rfind('/')), kCompanionProgram);
  // execv returns only on failure, so the line below runs only then, with errno still set by
  // execv.
  execv(path.c_str(), argv);
  return logger::Fatal("Could not start vintu-account.", ErrnoError("exec", path, errno));
}

void RegisterCompanion(CommandSet& set, std::string_view name, const CompanionHandlers& handlers,
                       const std::vector<CompanionCommand>& table) {
  // The commands built so far, by path; a parent comes before its children
  // in the table.
  std::map<std::string_view, CLI::App*> built;
  for (const CompanionCommand& c : table) {
    std::string_view path = c.Path;
    // The first word of the path, e.g. "change email" gives "change"; entries under other
    // top-level commands are skipped.
    std::string_view top = path.substr(0, path.find(' '));
    if (top != name) continue;
    CLI::App* parent = set.Root();
    if (size_t space = path.rfind(' '); space != std::string_view::npos) {
      // The parent's path is everything before the last space, e.g. "change" for "change email".
      auto it = built.find(path.substr(0, space));
      if (it == built.end()) continue;  // its parent is not built in this run
      parent = it->second;
    }
    // Shared so that the handler and the Args and Flags addresses handed to CLI stay valid after
    // this iteration ends.
    auto call = std::make_shared<CompanionCall>();
    call->Settings = &set.Settings();
    call->Database = set.DatabaseOrNull();
    auto options = std::make_shared<std::map<std::string, CLI::Option*>>();
    Handler run;
    if (auto it = handlers.find(std::string(path)); it != handlers.end()) {
      run = [handler = it->second, call, options] {
        // Given is filled here, after parsing, because only then do the options know whether they
        // appeared.
        for (const auto& [long_name, option] : *options) {
          if (Given(option)) call->Given.insert(long_name);
        }
        return handler(*call);
      };
    }
    CLI::App* app = set.Add(parent, c.Use, c.Short, run);
    // Add returns null for a command it only records; children of such a command are then skipped
    // by the lookup above.
    if (app != nullptr) built[path] = app;
    AnyArgs(app, &call->Args);
    for (const CompanionFlag& flag : c.Flags) {
      std::string names = flag.Names;
      // The long name follows the last "--": "-c,--commit" gives "commit"; Flags[long_name]
      // creates the map entry whose address the flag writes to.
      std::string long_name = names.substr(names.rfind("--") + 2);
      CLI::Option* option = AddBoolFlag(app, names, &call->Flags[long_name], flag.Help);
      (*options)[long_name] = option;
    }
  }
}

}  // namespace vintu::cmd
