#include "clients/client.h"
#include "cmd/account.h"
#include "cmd/account_internal.h"
#include "interactions/auth/account.h"
#include "interactions/auth/terminal.h"

namespace vintu::cmd {

int RunRegister(const CompanionCall&, const clients::ClientOptions& server) {
  return FinishAccountWorkflow(interactions::auth::RegisterAccount(
      clients::NewVintuServerClient(server), interactions::auth::StandardTerminal()));
}

}  // namespace vintu::cmd
