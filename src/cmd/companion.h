// The commands that run in the companion program vintu-account, which holds
// the network and crypto code that vintu itself never loads: one table of
// their usage lines, short help and flags, built into the command trees of
// both programs so that help and completion list them the same way. vintu
// hands such a command line to the companion before doing anything else.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "localdb/db_handle.h"
#include "cmd/command_set.h"
#include "config/config.h"

namespace vintu::cmd {

inline constexpr char kCompanionProgram[] = "vintu-account";

// A boolean flag: given alone it is true; "--name=false" sets it false.
struct CompanionFlag {
  const char* Names;  // "-c,--commit"
  const char* Help;
};

struct CompanionCommand {
  const char* Path;  // the command words below the root: "register", "change email"
  const char* Use;
  const char* Short;
  std::vector<CompanionFlag> Flags;
};

// Every companion command, a parent before its children.
const std::vector<CompanionCommand>& CompanionCommands();

// The first argument after the program name that does not start with '-',
// or "" when there is none: the word the command set takes as the command.
std::string_view FirstCommandWord(int argc, char** argv);

// True when `word` names a top-level companion command.
bool IsCompanionCommand(std::string_view word);

// Replaces this process with the program kCompanionProgram in the directory
// of the running program (/proc/self/exe), passing `argv` unchanged. Returns
// only when that fails, after the fatal log line "Could not start
// vintu-account." with the error: status 1.
int ExecCompanion(char** argv);

// What a companion command's handler gets from the command line.
struct CompanionCall {
  std::vector<std::string> Args;
  std::map<std::string, bool> Flags;  // by long name without dashes: the value parsed
  std::set<std::string> Given;        // long names of the flags that appeared
  // The run's configuration, owned by the command set that runs the call.
  const config::Config* Settings = nullptr;
  localdb::Db* Database = nullptr;  // the run's open database
};
using CompanionHandler = std::function<int(const CompanionCall&)>;
using CompanionHandlers = std::map<std::string, CompanionHandler>;  // by Path

// Adds the companion command `name` (top-level) and the commands under it,
// as `table` describes them, to `set`, each with the handler `handlers`
// holds for its Path, if any.
void RegisterCompanion(CommandSet& set, std::string_view name, const CompanionHandlers& handlers,
                       const std::vector<CompanionCommand>& table = CompanionCommands());

}  // namespace vintu::cmd
