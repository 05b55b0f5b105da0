// The terminal the account handlers give the workflows: standard output,
// and the prompts on standard input (account/cmd/prompts.h).
#pragma once

#include "account/auth/terminal.h"

namespace vintu::cmd {

interactions::auth::Terminal StandardTerminal();

}  // namespace vintu::cmd
