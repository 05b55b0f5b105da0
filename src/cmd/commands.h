// Registration of every command in the command tree. Each Register<Name>
// adds one command's usage, short help, flags and handler.
#pragma once

#include "cmd/command_set.h"
#include "cmd/companion.h"

namespace vintu::cmd {

void RegisterRoot(CommandSet& set);
void RegisterAdd(CommandSet& set);
void RegisterAgg(CommandSet& set);
void RegisterClear(CommandSet& set);
void RegisterCopy(CommandSet& set);
void RegisterDelete(CommandSet& set);
void RegisterDq(CommandSet& set);
void RegisterMove(CommandSet& set);
void RegisterShowAgg(CommandSet& set);
void RegisterUpdate(CommandSet& set);
void RegisterClean(CommandSet& set);
void RegisterCompletion(CommandSet& set);
void RegisterDev(CommandSet& set);
void RegisterGo(CommandSet& set);
void RegisterHelp(CommandSet& set);
void RegisterPwd(CommandSet& set);
void RegisterQ(CommandSet& set);
void RegisterSet(CommandSet& set);

// Builds the command tree, parses argv and runs exactly one handler; returns
// the process's exit status.
int Execute(int argc, char** argv);
// The same, with `companion` handling the companion commands (the companion
// program's entry); Execute above gives them no handlers.
int Execute(int argc, char** argv, const CompanionHandlers& companion);

}  // namespace vintu::cmd
