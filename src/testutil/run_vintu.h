// Runs the built vintu binary as a child process for end-to-end tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vintu::testutil {

struct RunResult {
  int status = -1;  // exit status; 128 + signal number when killed by a signal
  std::string out;
  std::string err;
};

struct RunOptions {
  std::vector<std::pair<std::string, std::string>> set_env;  // added or replaced
  std::vector<std::string> unset_env;
  std::string stdin_text;  // fed on standard input (empty: /dev/null)
};

// Runs `vintu args...` with `dir` as working directory; waits for it.
RunResult RunVintu(const std::string& dir, const std::vector<std::string>& args,
                   const RunOptions& options = {});

// The path of the binary under test.
const char* VintuBinary();

}  // namespace vintu::testutil
