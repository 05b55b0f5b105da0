// The manual page vintu(1) in troff, made from the command table itself so
// that it always lists the commands and flags the program has.
#pragma once

#include <string>

#include "cmd/command_set.h"

namespace vintu::cmd {

// The page for the commands of `set`: name, synopsis, description, the root
// command's flags, every command with its usage line, help and flags (in the
// order registered, subcommands under their parent), every key of
// config.toml with its meaning and default (config::ConfigKeys), then the
// files and environment variables the program reads. REQUIRES: `set` was built with
// every command's flags (as for help).
std::string RenderManPage(const CommandSet& set);

}  // namespace vintu::cmd
