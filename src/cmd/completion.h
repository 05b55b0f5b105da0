// Shell completion scripts for bash, zsh and fish, made from the command
// tree: command names and flags, and, for the commands that take addresses,
// the aliases and numbers the "__complete" entry point lists.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace CLI {
class App;
}  // namespace CLI

namespace vintu::cmd {

// The script for `shell` ("bash", "zsh" or "fish") completing the commands
// under `root`; none for another shell. REQUIRES: every command's flags are
// built (as for help).
std::optional<std::string> RenderCompletionScript(const CLI::App* root, std::string_view shell);

}  // namespace vintu::cmd
