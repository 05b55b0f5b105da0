/*
 * Starts vintu-server as a forked child on a system-chosen loopback port, with its standard output
 * and error both going to a log file in its own temporary directory. Start polls that log every 20
 * ms for the listening line and takes the port from it. It fails if the child exits first or the
 * 20-second patience runs out. Stop and the destructor signal and reap the child, and resetting
 * pid_ makes each run only once.
 */
#include "testutil/server_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <thread>

#include <fmt/format.h>

#include "testutil/run_vintu.h"

namespace vintu::testutil {
namespace {

using std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(20);

}  // namespace

Result<std::unique_ptr<ServerProcess>> ServerProcess::Start(const std::vector<std::string>& args) {
  std::unique_ptr<ServerProcess> server(new ServerProcess());
  std::string log = server->dir_.File("stderr");
  std::vector<std::string> owned = {ServerBinary()};
  owned.insert(owned.end(), args.begin(), args.end());
  // Port 0 lets the system pick a free port, which Start then reads back from the log.
  owned.insert(owned.end(), {"--listen", "127.0.0.1:0"});
  std::vector<char*> argv;
  for (auto& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  server->pid_ = fork();
  if (server->pid_ == 0) {
    int in = open("/dev/null", O_RDONLY);
    int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(err, 1);
    dup2(err, 2);
    // This runs after the fork, so only the child's environment gets NO_COLOR.
    setenv("NO_COLOR", "1", 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (server->pid_ < 0) return Fail("fork failed");
  static const std::regex kListening(R"(listening address=127\.0\.0\.1:(\d+))");
  auto deadline = steady_clock::now() + kPatience;
  while (steady_clock::now() < deadline) {
    std::smatch m;
    std::string text = server->Log();
    if (std::regex_search(text, m, kListening)) {
      server->port_ = std::stoi(m[1]);
      return server;
    }
    int status = 0;
    // A child that has already exited is reaped here, and pid_ is cleared so the destructor sends
    // no signal to a pid that may have been reused.
    if (waitpid(server->pid_, &status, WNOHANG) == server->pid_) {
      server->pid_ = -1;
      return Fail(fmt::format("vintu-server ended before listening: {}", text));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // On timeout the child may still run. Returning the error destroys `server`, whose destructor
  // kills and reaps it.
  return Fail(fmt::format("vintu-server did not start listening: {}", server->Log()));
}

ServerProcess::~ServerProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

int ServerProcess::Stop(int signal) {
  if (pid_ <= 0) return -1;
  kill(pid_, signal);
  auto deadline = steady_clock::now() + kPatience;
  while (steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

std::string ServerProcess::Log() const { return ReadFile(dir_.File("stderr")); }

Result<> MakeDevCert(const std::string& dir) {
  std::string command = fmt::format("'{}/scripts/make-dev-cert.sh' '{}' >/dev/null 2>&1",
                                    VINTU_SOURCE_DIR, dir);
  if (std::system(command.c_str()) != 0) return Fail("scripts/make-dev-cert.sh failed");
  return {};
}

}  // namespace vintu::testutil
