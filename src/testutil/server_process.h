// A vintu-server child process for end-to-end tests: listens on a free
// loopback port, logs to a file, and is stopped with a signal.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "testutil/scoped_temp_dir.h"
#include "types/error.h"

namespace vintu::testutil {

class ServerProcess {
 public:
  // Starts vintu-server with `args` and "--listen 127.0.0.1:0", and waits up
  // to 20 seconds for its "listening" line, which names the port.
  static Result<std::unique_ptr<ServerProcess>> Start(const std::vector<std::string>& args);
  // Kills the server if it still runs.
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int port() const { return port_; }
  // Sends `signal` and waits up to 20 seconds for the exit; returns the exit
  // status, 128 + the signal number when killed, -1 when it did not end.
  int Stop(int signal);
  // Everything the server wrote to standard error so far.
  std::string Log() const;

 private:
  ServerProcess() = default;

  ScopedTempDir dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// Writes a development CA and a localhost certificate into `dir` with
// scripts/make-dev-cert.sh: ca.pem, server.pem and server.key.
Result<> MakeDevCert(const std::string& dir);

}  // namespace vintu::testutil
