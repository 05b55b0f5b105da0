// Registration of every command in the command tree. Each Register<Name>
// adds one command's usage, short help, flags and handler.
#pragma once

#include "cmd/command_set.h"

namespace vintu::cmd {

void RegisterRoot(CommandSet& set);
void RegisterClean(CommandSet& set);
void RegisterCompletion(CommandSet& set);
void RegisterDev(CommandSet& set);
void RegisterHelp(CommandSet& set);
void RegisterSet(CommandSet& set);

// Builds the command tree, parses argv and runs exactly one handler; returns
// the process's exit status.
int Execute(int argc, char** argv);

}  // namespace vintu::cmd
