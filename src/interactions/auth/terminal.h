// How the account workflows talk to the user: where their messages go and
// how they ask for a line or a passphrase. Production uses standard output
// and the prompts of libs/auth; tests put their own functions in.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "libs/ssh/secret.h"
#include "types/error.h"

namespace vintu::interactions::auth {

struct Terminal {
  std::ostream* Out = nullptr;  // messages; the prompts write their own text
  std::function<Result<std::string>(std::string_view prompt)> AskForInput;
  std::function<Result<libs::ssh::SecretString>(std::string_view prompt)> AskForPassword;
};

// Standard output with libs::auth::AskForInput and AskForPassword.
Terminal StandardTerminal();

}  // namespace vintu::interactions::auth
