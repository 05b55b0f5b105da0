/*
 * Handles the change commands. Bare change only prints a hint, while change email and change key
 * each run their account workflow with a fresh server client and the standard terminal, and
 * FinishAccountWorkflow turns the outcome into an exit status.
 */
#include <iostream>

#include "account/cmd/standard_terminal.h"
#include "account/client/client.h"
#include "account/cmd/account.h"
#include "account/cmd/account_internal.h"
#include "account/auth/account.h"

namespace vintu::cmd {

int RunChange(const CompanionCall&) {
  std::cout << "Use email or key subcommands.\n";
  return 0;
}

int RunChangeEmail(const CompanionCall& call, const clients::ClientOptions& server) {
  // Only change email passes the command's arguments on; change key works from the settings alone.
  return FinishAccountWorkflow(interactions::auth::ChangeEmail(
      call.Args, *call.Settings, clients::NewVintuServerClient(server),
      StandardTerminal()));
}

int RunChangeKey(const CompanionCall& call, const clients::ClientOptions& server) {
  return FinishAccountWorkflow(interactions::auth::ChangeKey(
      *call.Settings, clients::NewVintuServerClient(server), StandardTerminal()));
}

}  // namespace vintu::cmd
