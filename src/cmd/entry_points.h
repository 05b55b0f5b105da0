// Entry points the shell and the build use, run before the configuration
// and the database are set up, so they never create config.toml or a
// database: address completion, the manual page and the completion scripts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vintu::cmd {

// "vintu __complete WORD": prints the addresses that complete WORD, one per
// line (interactions::complete), from an existing database opened read-only
// (the database config.toml names, when that file exists). Prints nothing
// when there is no database or anything fails. Always returns 0.
inline constexpr std::string_view kCompleteEntry = "__complete";
int RunCompleteEntry(const std::vector<std::string>& args);

// "vintu __man": prints the manual page (ManPage). Returns 0.
inline constexpr std::string_view kManEntry = "__man";
int RunManEntry();

// "vintu __completion SHELL": prints the completion script for SHELL, as
// "vintu completion SHELL" does; status 1 for an unknown shell.
inline constexpr std::string_view kCompletionEntry = "__completion";
int RunCompletionEntry(const std::vector<std::string>& args);

}  // namespace vintu::cmd
