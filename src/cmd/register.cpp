/*
 * Runs account registration against a vintu server client built from `server`, prompting on the
 * standard terminal, and lets FinishAccountWorkflow turn the outcome into the exit status.
 */
#include "clients/client.h"
#include "cmd/account.h"
#include "cmd/account_internal.h"
#include "interactions/auth/account.h"
#include "interactions/auth/terminal.h"

namespace vintu::cmd {

int RunRegister(const CompanionCall& call, const clients::ClientOptions& server) {
  return FinishAccountWorkflow(interactions::auth::RegisterAccount(
      *call.Settings, clients::NewVintuServerClient(server), interactions::auth::StandardTerminal()));
}

}  // namespace vintu::cmd
