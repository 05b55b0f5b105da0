// The handlers of the commands that run in vintu-account: register, change,
// change email, change key and autoscheduler, by their paths in the command
// table.
#pragma once

#include "cmd/companion.h"

namespace vintu::cmd {

// Every handler the companion program runs, by command path.
CompanionHandlers CompanionCommandHandlers();

int RunRegister(const CompanionCall& call);
int RunChange(const CompanionCall& call);
int RunChangeEmail(const CompanionCall& call);
int RunChangeKey(const CompanionCall& call);
int RunAutoscheduler(const CompanionCall& call);

}  // namespace vintu::cmd
