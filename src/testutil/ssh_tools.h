// The real OpenSSH tools for tests of keys and signing: key pairs made by
// ssh-keygen, the fingerprints it prints, and a private ssh-agent.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "testutil/scoped_temp_dir.h"

namespace vintu::testutil {

// Runs ssh-keygen with `args` plus "-q -f <dir>/<name> -C test" and returns
// the private key's path ("" when ssh-keygen failed, which also fails the
// test). `args` chooses the type, passphrase and format, e.g.
// {"-t", "ed25519", "-N", ""}.
std::string MakeKey(const std::string& dir, const std::string& name,
                    const std::vector<std::string>& args);

// The "SHA256:..." fingerprint that ssh-keygen -lf prints for `path`.
std::string KeygenFingerprint(const std::string& path);

// An ssh-agent of the test's own, listening in a temporary directory from
// construction to destruction.
class TestAgent {
 public:
  TestAgent();
  ~TestAgent();
  TestAgent(const TestAgent&) = delete;
  TestAgent& operator=(const TestAgent&) = delete;

  // The agent's socket: the value for SSH_AUTH_SOCK.
  const std::string& Socket() const { return socket_; }
  // Adds an unprotected key file with ssh-add; true on success.
  bool Add(const std::string& key_path) const;

 private:
  ScopedTempDir dir_;
  std::string socket_;
  pid_t pid_ = -1;
};

}  // namespace vintu::testutil
