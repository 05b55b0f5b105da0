/*
 * Runs the register command: the account registration workflow with a fresh server client and the
 * standard terminal, its outcome made an exit status.
 */
#include "account/cmd/standard_terminal.h"
#include "account/client/client.h"
#include "account/cmd/account.h"
#include "account/cmd/account_internal.h"
#include "account/auth/account.h"

namespace vintu::cmd {

int RunRegister(const CompanionCall& call, const clients::ClientOptions& server) {
  return FinishAccountWorkflow(interactions::auth::RegisterAccount(
      *call.Settings, clients::NewVintuServerClient(server), StandardTerminal()));
}

}  // namespace vintu::cmd
