/*
 * Reads answers from standard input one byte at a time through readByte, so each prompt takes
 * exactly its own line and leaves the rest for the next call. AskForPassword saves the terminal
 * settings and creates an EchoOff object, which hides typing until the function returns and
 * restores the settings in its destructor on every exit path.
 */
#include "account/cmd/prompts.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

namespace vintu::cmd {
namespace {

void writePrompt(std::string_view prompt) {
  std::cout << prompt;
  std::cout.flush();
}

// One byte of standard input: 1 read, 0 end of input, -1 error (errno set).
int readByte(char* c) {
  for (;;) {
    ssize_t n = read(STDIN_FILENO, c, 1);
    // Retrying on EINTR keeps a signal that arrives during read from ending the prompt.
    if (n >= 0 || errno != EINTR) return static_cast<int>(n);
  }
}

// Turns echo off on a terminal for its lifetime.
class EchoOff {
 public:
  explicit EchoOff(const termios& saved) : saved_(saved) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // Echo is off, but line mode, signal keys and CR-to-NL mapping stay on, so Enter ends the line
    // and interrupt keys still work.
    quiet.c_lflag |= ICANON | ISIG;
    quiet.c_iflag |= ICRNL;
    // TCSANOW keeps what was typed ahead.
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  ~EchoOff() { tcsetattr(STDIN_FILENO, TCSANOW, &saved_); }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  termios saved_;
};

}  // namespace

Result<std::string> AskForInput(std::string_view prompt) {
  writePrompt(prompt);
  std::string line;
  for (;;) {
    char c = 0;
    int n = readByte(&c);
    if (n < 0) return std::unexpected(ErrnoError("read", "stdin", errno));
    if (n == 0) return Fail("EOF");
    if (c == '\n') break;
    line.push_back(c);
  }
  return line;
}

Result<libs::ssh::SecretString> AskForPassword(std::string_view prompt) {
  writePrompt(prompt);
  termios saved{};
  // tcgetattr fails when standard input is not a terminal; the message returned is fixed rather
  // than taken from errno.
  if (tcgetattr(STDIN_FILENO, &saved) != 0) {
    return Fail("inappropriate ioctl for device");
  }
  EchoOff quiet(saved);
  libs::ssh::SecretString line = libs::ssh::NewSecretString();
  for (;;) {
    char c = 0;
    int n = readByte(&c);
    if (n < 0) return std::unexpected(ErrnoError("read", "stdin", errno));
    if (n == 0) {
      if (line.empty()) return Fail("EOF");
      break;
    }
    if (c == '\n') break;
    // A carriage return is dropped so that a CR LF ending leaves no trace in the passphrase.
    if (c != '\r') line.push_back(c);
  }
  return line;
}

}  // namespace vintu::cmd
