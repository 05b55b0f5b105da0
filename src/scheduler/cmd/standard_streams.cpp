/*
 * Terminal input and output for the workflow: output is flushed at once, and a line read fails
 * when input ends or errs before a line feed.
 */
#include "scheduler/cmd/standard_streams.h"

#include <iostream>
#include <string>

namespace vintu::cmd {

void PrintToStdout(std::string_view text) { std::cout << text << std::flush; }

interactions::scheduler::LineRead ReadStdinLine() {
  interactions::scheduler::LineRead read;
  std::getline(std::cin, read.Text);
  if (std::cin.eof()) {
    read.Failure = Error{ErrorCode::kOther, "EOF"};
  } else if (std::cin.fail()) {
    read.Failure = Error{ErrorCode::kOther, "could not read standard input"};
  } else {
    // getline strips the line feed, so it is put back here.
    read.Text += '\n';
  }
  return read;
}

}  // namespace vintu::cmd
