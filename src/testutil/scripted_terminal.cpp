/*
 * Builds auth Terminal callbacks that share one heap State with the ScriptedTerminal. Each prompt
 * is written to the transcript, and then the next scripted answer is taken from the front of the
 * queue.
 */
#include "testutil/scripted_terminal.h"

namespace vintu::testutil {

ScriptedTerminal::ScriptedTerminal(std::vector<std::string> answers)
    : state_(std::make_shared<State>()) {
  state_->answers.assign(answers.begin(), answers.end());
}

interactions::auth::Terminal ScriptedTerminal::Terminal() {
  // Each lambda holds its own shared_ptr copy, so the State that Out points into lives as long as
  // the callbacks do.
  auto state = state_;
  interactions::auth::Terminal t;
  t.Out = &state->out;
  t.AskForInput = [state](std::string_view prompt) -> Result<std::string> {
    state->out << prompt;
    if (state->answers.empty()) return Fail("EOF");
    std::string answer = state->answers.front();
    state->answers.pop_front();
    return answer;
  };
  t.AskForPassword = [state](std::string_view prompt) -> Result<libs::ssh::SecretString> {
    state->out << prompt;
    // Counted before the answers are checked, so a passphrase prompt that gets "EOF" still counts.
    ++state->password_prompts;
    if (state->answers.empty()) return Fail("EOF");
    libs::ssh::SecretString answer = libs::ssh::NewSecretString();
    answer.append(state->answers.front());
    state->answers.pop_front();
    return answer;
  };
  return t;
}

}  // namespace vintu::testutil
