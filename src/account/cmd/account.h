// The handlers of the commands that run in vintu-account: register, change,
// change email, change key and autoscheduler, by their paths in the command
// table.
#pragma once

#include "account/client/client.h"
#include "cmd/companion.h"

namespace vintu::cmd {

// Every handler the companion program runs, by command path, talking to the
// account server as `server` says.
CompanionHandlers CompanionCommandHandlers(const clients::ClientOptions& server);

int RunRegister(const CompanionCall& call, const clients::ClientOptions& server);
int RunChange(const CompanionCall& call);
int RunChangeEmail(const CompanionCall& call, const clients::ClientOptions& server);
int RunChangeKey(const CompanionCall& call, const clients::ClientOptions& server);
int RunAutoscheduler(const CompanionCall& call, const clients::ClientOptions& server);

}  // namespace vintu::cmd
