// Prompts on standard output answered on standard input: a line of text,
// or a passphrase typed on the terminal without echo.
#pragma once

#include <string>
#include <string_view>

#include "signing/ssh/secret.h"
#include "types/error.h"

namespace vintu::cmd {

// Writes `prompt` to standard output (no line break, flushed), reads the
// next line of standard input and returns it without its trailing line
// feeds (a carriage return stays). Reads byte by byte, so each call consumes
// exactly one line and nothing more, terminal or not. Errors: "EOF" when
// the input ends before a line feed; "read stdin: <reason>".
Result<std::string> AskForInput(std::string_view prompt);

// Writes `prompt` like AskForInput, then reads one line from the terminal on
// standard input with echo turned off (restored afterwards) and returns it
// without its line ending. Carriage returns are dropped; input that ends
// after some text counts as the line. Errors: standard input is not a
// terminal ("inappropriate ioctl for device"); "EOF" for input that ends at
// once; "read stdin: <reason>".
Result<libs::ssh::SecretString> AskForPassword(std::string_view prompt);

}  // namespace vintu::cmd
