/*
 * Wraps OpenSSH command-line tools for tests: ssh-keygen, run through RunVintu, to make keys and
 * read fingerprints, and a private ssh-agent child listening on a socket in its own temporary
 * directory. Failures are added to the current gtest test, and the helpers return "" or false
 * instead of aborting.
 */
#include "testutil/ssh_tools.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "testutil/run_vintu.h"

namespace vintu::testutil {

std::string MakeKey(const std::string& dir, const std::string& name,
                    const std::vector<std::string>& args) {
  std::string path = dir + "/" + name;
  std::vector<std::string> full = args;
  // The caller's options come first, followed by -q -C test -f and the path, so the key file is
  // always the last argument.
  for (const char* a : {"-q", "-C", "test", "-f"}) full.push_back(a);
  full.push_back(path);
  RunOptions o;
  o.binary = "/usr/bin/ssh-keygen";
  RunResult r = RunVintu(dir, full, o);
  if (r.status != 0) {
    ADD_FAILURE() << "ssh-keygen failed: " << r.out << r.err;
    return "";
  }
  return path;
}

std::string KeygenFingerprint(const std::string& path) {
  RunOptions o;
  o.binary = "/usr/bin/ssh-keygen";
  RunResult r = RunVintu("/", {"-l", "-E", "sha256", "-f", path}, o);
  // "256 SHA256:abc... comment (ED25519)"
  size_t start = r.out.find(' ');
  if (r.status != 0 || start == std::string::npos) return "";
  // With no second space, end is npos, and substr takes the rest of the output.
  size_t end = r.out.find(' ', start + 1);
  return r.out.substr(start + 1, end - start - 1);
}

TestAgent::TestAgent() : socket_(dir_.File("agent.sock")) {
  pid_ = fork();
  if (pid_ == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execl("/usr/bin/ssh-agent", "ssh-agent", "-D", "-a", socket_.c_str(), nullptr);
    _exit(127);
  }
  // Waits up to 500 × 10 ms, about five seconds, for the agent to create its socket.
  for (int i = 0; i < 500; ++i) {
    struct stat info {};
    if (stat(socket_.c_str(), &info) == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "ssh-agent did not start";
}

TestAgent::~TestAgent() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

bool TestAgent::Add(const std::string& key_path) const {
  RunOptions o;
  o.binary = "/usr/bin/ssh-add";
  o.set_env = {{"SSH_AUTH_SOCK", socket_}};
  return RunVintu("/", {"-q", key_path}, o).status == 0;
}

}  // namespace vintu::testutil
