// Runs the built vintu binary as a child process for end-to-end tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "testutil/scoped_temp_dir.h"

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
  // Standard input is a new pseudo-terminal (the child's controlling one),
  // with stdin_text typed ahead and an end of input after it.
  bool stdin_tty = false;
  std::string binary;      // the program run (empty: VintuBinary())
  bool terminal = false;   // run on a pseudo-terminal: `out` gets both streams, `err` nothing
  int columns = 0;         // the pseudo-terminal's window width (0: no size set)
  // Run as this user id, with the same group id and no supplementary groups
  // (a process running as root only); -1: as the caller.
  int run_as = -1;
};

// Runs `vintu args...` with `dir` as working directory; waits for it.
RunResult RunVintu(const std::string& dir, const std::vector<std::string>& args,
                   const RunOptions& options = {});

// The paths of the programs under test: those of this build tree, or those
// in the directory $VINTU_TEST_PROGRAMS when it is set (the release build's,
// run by the sanitizer build's tests).
std::string VintuBinary();
std::string AccountBinary();
std::string ServerBinary();

// A scratch directory in which vintu has already run once (config.toml and
// database.db exist), for tests that drive a sequence of commands.
class Scratch {
 public:
  Scratch();
  const std::string& path() const { return dir_.path(); }
  std::string File(const std::string& name) const { return dir_.File(name); }
  RunResult Run(const std::vector<std::string>& args, const RunOptions& options = {}) const {
    return RunVintu(dir_.path(), args, options);
  }
  // Runs `sql` with `params` bound as text on the scratch database, read-only;
  // returns the first column of the first row ("" when none).
  std::string Query(const std::string& sql, const std::vector<std::string>& params = {}) const;
  // Runs `sql` read-write (for planting faults); returns what Query returns,
  // or "error: <message>".
  std::string Exec(const std::string& sql, const std::vector<std::string>& params = {}) const;
  // Replaces the scratch database by a new one made by running the SQL text
  // `script` (several statements); returns "" or "error: <message>".
  std::string ReplaceDatabase(const std::string& script) const;

 private:
  ScopedTempDir dir_;
};

}  // namespace vintu::testutil
