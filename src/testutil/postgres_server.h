// A throw-away PostgreSQL 15 server for tests: a copy of a cluster made once
// with initdb (kept beside the test binary, in testdata/) in a temporary
// directory, started with pg_ctl on a free loopback port (its
// socket in that directory too) and stopped and removed on scope exit.
// Started as root, the PostgreSQL programs run as the unprivileged user
// "postgres" (or "nobody" where it is missing), which owns the directory.
#pragma once

#include <memory>
#include <string>

#include "types/error.h"

namespace vintu::testutil {

// Where the PostgreSQL 15 server programs are installed.
inline constexpr char kPostgresBinDir[] = "/usr/lib/postgresql/15/bin";

class PostgresServer {
 public:
  // Makes and starts the cluster. Missing programs: an error that names them
  // and the package to install.
  static Result<std::unique_ptr<PostgresServer>> Start();
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  // Creates a new, empty database and returns its postgresql:// URL.
  Result<std::string> NewDatabase();

  int port() const { return port_; }

 private:
  PostgresServer() = default;

  std::string dir_;  // owned by the user the server runs as
  int port_ = 0;
  bool running_ = false;
  int databases_ = 0;
};

}  // namespace vintu::testutil
