// Registration of every command in the command tree. Each Register<Name>
// adds one command's usage, short help, flags and handler.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cmd/command_set.h"
#include "cmd/companion.h"

namespace vintu::cmd {

void RegisterRoot(CommandSet& set);
void RegisterAdd(CommandSet& set);
void RegisterAgg(CommandSet& set);
void RegisterCheck(CommandSet& set);
void RegisterCalc(CommandSet& set);
void RegisterClear(CommandSet& set);
void RegisterCopy(CommandSet& set);
void RegisterDelete(CommandSet& set);
void RegisterDq(CommandSet& set);
void RegisterExport(CommandSet& set);
void RegisterFind(CommandSet& set);
void RegisterImport(CommandSet& set);
void RegisterMove(CommandSet& set);
void RegisterShowAgg(CommandSet& set);
void RegisterUpdate(CommandSet& set);
void RegisterClean(CommandSet& set);
void RegisterCompletion(CommandSet& set);
void RegisterDev(CommandSet& set);
void RegisterGo(CommandSet& set);
void RegisterHelp(CommandSet& set);
void RegisterHistory(CommandSet& set);
void RegisterPwd(CommandSet& set);
void RegisterQ(CommandSet& set);
void RegisterSet(CommandSet& set);
void RegisterStats(CommandSet& set);
void RegisterUndo(CommandSet& set);

// Registers every command of the table above in `set`, with `companion`
// handling the commands of the companion program (none in vintu itself).
void RegisterAll(CommandSet& set, const CompanionHandlers& companion);

// Builds the command tree, parses argv and runs exactly one handler with
// `settings`, `colors`, the terminal's `columns` (colormgmt::DecideColumns;
// 0: no limit) and the open database `db`; returns the process's exit status.
int Execute(int argc, char** argv, const config::Config& settings, colormgmt::Palette colors,
            int columns, localdb::Db& db);
// The same, with `companion` handling the companion commands (the companion
// program's entry); Execute above gives them no handlers.
int Execute(int argc, char** argv, const config::Config& settings, colormgmt::Palette colors,
            int columns, localdb::Db& db, const CompanionHandlers& companion);

// The manual page vintu(1), in troff, generated from the command table.
std::string ManPage();

// The completion script for `shell` (bash, zsh or fish), as the completion
// command prints it; none for another shell.
std::optional<std::string> CompletionScript(std::string_view shell);

}  // namespace vintu::cmd
