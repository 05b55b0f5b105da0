/*
 * Pairs standard output with the standard-input prompt functions.
 */
#include "account/cmd/standard_terminal.h"

#include <iostream>

#include "account/cmd/prompts.h"

namespace vintu::cmd {

interactions::auth::Terminal StandardTerminal() {
  return interactions::auth::Terminal{&std::cout, AskForInput, AskForPassword};
}

}  // namespace vintu::cmd
