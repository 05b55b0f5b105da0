/*
 * Handlers for the "change" group and its email and key subcommands. Each subcommand passes a
 * server client and the standard terminal to its workflow and hands the result to
 * FinishAccountWorkflow.
 */
#include <iostream>

#include "clients/client.h"
#include "cmd/account.h"
#include "cmd/account_internal.h"
#include "interactions/auth/account.h"
#include "interactions/auth/terminal.h"

namespace vintu::cmd {

// The group only points to its subcommands.
int RunChange(const CompanionCall&) {
  std::cout << "Use email or key subcommands.\n";
  return 0;
}

int RunChangeEmail(const CompanionCall& call, const clients::ClientOptions& server) {
  return FinishAccountWorkflow(interactions::auth::ChangeEmail(
      call.Args, *call.Settings, clients::NewVintuServerClient(server),
      interactions::auth::StandardTerminal()));
}

int RunChangeKey(const CompanionCall& call, const clients::ClientOptions& server) {
  return FinishAccountWorkflow(interactions::auth::ChangeKey(
      *call.Settings, clients::NewVintuServerClient(server), interactions::auth::StandardTerminal()));
}

}  // namespace vintu::cmd
