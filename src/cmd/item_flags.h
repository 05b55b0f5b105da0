// The item fields shared by `add` and `update`: their flag values, and the
// validation and record building both commands perform.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "types/error.h"
#include "types/time.h"
#include "types/tree_record.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace vintu::cmd {

struct ItemFlags {
  std::string title, status, priority, difficulty, estimate, alias, tag, category, desc, log;
  bool open_interval = false;
  bool close_interval = false;
  CLI::Option* status_opt = nullptr;
  CLI::Option* priority_opt = nullptr;
  CLI::Option* difficulty_opt = nullptr;
  CLI::Option* estimate_opt = nullptr;
  CLI::Option* category_opt = nullptr;
  CLI::Option* desc_opt = nullptr;
  CLI::Option* log_opt = nullptr;
  std::vector<std::string> args;

  // The first argument when present and not empty, else "".
  std::string Address() const { return args.empty() ? std::string() : args.front(); }
};

// The value `--desc` takes when given without one: the editor is opened.
inline constexpr char kDescEditor[] = "/dev/null";

// The help texts that differ between the two commands: the verb that opens
// most of them ("Sets", "Updates") and the whole texts of desc and log.
struct ItemFlagHelp {
  const char* verb;
  const char* desc;
  const char* log;
};

// Registers the flags both commands take, in this order: title, status,
// priority, difficulty, estimate, alias, tag, category, desc, log and
// open-interval. Does nothing for a null command.
void AddItemFlags(CLI::App* app, ItemFlags* flags, const ItemFlagHelp& help);

// A flag value that cannot be used: the command's fatal line and its cause.
struct FlagFailure {
  const char* Message;
  Error Cause;
};

// The item record the flags describe, after parsing and validating them:
// estimate ("Malformed estimate duration."), log ("Malformed log
// duration."), priority ("Invalid priority.") and difficulty ("Invalid
// difficulty."), in this order; the first that fails is returned. The
// record's Logged is the parsed log duration; its flags have a bit for every
// statistic given. Durations are read in `week`.
std::expected<TreeRecord, FlagFailure> ItemRecordFromFlags(const ItemFlags& flags,
                                                           const WorkWeek& week);

// Reads the description file named by `--desc=FILE`. Errors: the file cannot be read.
Result<std::string> ReadDescFile(const std::string& path);

}  // namespace vintu::cmd
