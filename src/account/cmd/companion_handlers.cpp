/*
 * Builds the companion program's command table by path; the helper binds the server options into
 * one-argument handlers, and bare change, which needs no server, goes in unwrapped.
 */
#include "account/cmd/account.h"

namespace vintu::cmd {

CompanionHandlers CompanionCommandHandlers(const clients::ClientOptions& server) {
  // The options are captured by value, so the table does not depend on the caller's copy.
  auto with = [server](int (*run)(const CompanionCall&, const clients::ClientOptions&)) {
    return [server, run](const CompanionCall& call) { return run(call, server); };
  };
  return {
      {"autoscheduler", with(RunAutoscheduler)},
      {"change", RunChange},
      {"change email", with(RunChangeEmail)},
      {"change key", with(RunChangeKey)},
      {"register", with(RunRegister)},
  };
}

}  // namespace vintu::cmd
