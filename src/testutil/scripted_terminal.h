// A terminal for tests of the account workflows: prompts are answered from
// a script, and messages and prompts are recorded in one transcript.
#pragma once

#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "account/auth/terminal.h"

namespace vintu::testutil {

class ScriptedTerminal {
 public:
  // `answers` answer the prompts in order, lines and passphrases alike;
  // a prompt past the last answer gets the error "EOF".
  explicit ScriptedTerminal(std::vector<std::string> answers);

  interactions::auth::Terminal Terminal();
  std::string Transcript() const { return state_->out.str(); }
  // How many prompts asked for a passphrase.
  int PasswordPrompts() const { return state_->password_prompts; }

 private:
  struct State {
    std::ostringstream out;
    std::deque<std::string> answers;
    int password_prompts = 0;
  };
  std::shared_ptr<State> state_;
};

}  // namespace vintu::testutil
