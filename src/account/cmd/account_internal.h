// What the account handlers share: ending a workflow's run.
#pragma once

#include "account/auth/fatal.h"
#include "logger/logger.h"

namespace vintu::cmd {

// The workflow's exit status, or its fatal line logged (status 1).
inline int FinishAccountWorkflow(const interactions::auth::OrFatal<int>& status) {
  if (status) return *status;
  const interactions::auth::Fatal& fatal = status.error();
  if (fatal.Cause.text.empty()) return logger::Fatal(fatal.Message);
  return logger::Fatal(fatal.Message, fatal.Cause);
}

}  // namespace vintu::cmd
