// How the account workflows talk to the user: where their messages go and
// how they ask for a line or a passphrase. The handlers pass the standard
// streams (account/cmd/standard_terminal.h); tests put their own functions in.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "signing/ssh/secret.h"
#include "types/error.h"

namespace vintu::interactions::auth {

struct Terminal {
  std::ostream* Out = nullptr;  // messages; the prompts write their own text
  std::function<Result<std::string>(std::string_view prompt)> AskForInput;
  std::function<Result<libs::ssh::SecretString>(std::string_view prompt)> AskForPassword;
};

}  // namespace vintu::interactions::auth
