/*
 * Builds the production Terminal from standard output and the libs/auth prompts.
 */
#include "interactions/auth/terminal.h"

#include <iostream>

#include "libs/auth/prompts.h"

namespace vintu::interactions::auth {

Terminal StandardTerminal() {
  return Terminal{&std::cout, libs::auth::AskForInput, libs::auth::AskForPassword};
}

}  // namespace vintu::interactions::auth
