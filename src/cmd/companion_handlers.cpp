#include "cmd/account.h"

namespace vintu::cmd {

// Maps each companion command's Path to the function that runs it, as RegisterCompanion's
// handlers.
CompanionHandlers CompanionCommandHandlers() {
  return {
      {"autoscheduler", RunAutoscheduler},
      {"change", RunChange},
      {"change email", RunChangeEmail},
      {"change key", RunChangeKey},
      {"register", RunRegister},
  };
}

}  // namespace vintu::cmd
