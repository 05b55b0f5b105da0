#include "interactions/desc/editor.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <ctime>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>

extern char** environ;

namespace vintu::interactions::desc {
namespace {

// Splits at every single space; consecutive spaces give empty arguments.
std::vector<std::string> splitCommand(std::string_view command) {
  std::vector<std::string> parts;
  for (;;) {
    size_t space = command.find(' ');
    parts.emplace_back(command.substr(0, space));
    if (space == std::string_view::npos) return parts;
    command.remove_prefix(space + 1);
  }
}

// A system message with a lower-case initial, as in "no child processes".
std::string lowerInitial(const char* text) {
  std::string out = text != nullptr ? text : "";
  if (!out.empty()) out[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[0])));
  return out;
}

// Waits for `pid`, retrying when interrupted; the errno on failure.
int waitFor(pid_t pid, int* status) {
  while (waitpid(pid, status, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// SIGHUP and SIGTERM, which end the wait for the editor.
sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGTERM);
  return set;
}

constexpr auto kSaveGrace = std::chrono::seconds(2);
constexpr timespec kPollInterval{0, 50'000'000};

}  // namespace

Result<EditorProcess> EditorProcess::Start(std::string_view command, std::string_view path) {
  std::vector<std::string> args = splitCommand(command);
  args.emplace_back(path);
  const std::string& program = args.front();
  bool search_path = program.find('/') == std::string::npos;
  auto not_found = [&] {
    return Fail(fmt::format("exec: \"{}\": executable file not found in $PATH", program));
  };
  if (program.empty()) return not_found();

  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // What the command printed so far reaches the terminal before the editor
  // takes it (the standard output stream writes through stdout's buffer).
  std::fflush(stdout);

  // As system() does: SIGINT and SIGQUIT ignored here while the editor runs;
  // SIGHUP and SIGTERM held back, to be taken by Wait. The editor starts
  // with the dispositions and mask this process had.
  Saved saved;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &saved.interrupt);
  sigaction(SIGQUIT, &ignore, &saved.quit);
  const sigset_t stop = stopSignals();
  sigprocmask(SIG_BLOCK, &stop, &saved.mask);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTERM}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &saved.mask);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  int rc = search_path ? posix_spawnp(&pid, program.c_str(), nullptr, &attr, argv.data(), environ)
                       : posix_spawn(&pid, program.c_str(), nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  EditorProcess editor(rc == 0 ? pid : -1, saved);
  if (rc != 0) editor.Restore();
  if (rc == ENOENT && search_path) return not_found();
  if (rc != 0) return std::unexpected(ErrnoError("fork/exec", program, rc));
  return editor;
}

EditorProcess::EditorProcess(EditorProcess&& other) noexcept
    : pid_(other.pid_), saved_(other.saved_), restored_(other.restored_) {
  other.pid_ = -1;
  other.restored_ = true;
}

EditorProcess::~EditorProcess() {
  if (pid_ >= 0) {
    int status = 0;
    waitFor(pid_, &status);
  }
  Restore();
}

void EditorProcess::Restore() {
  if (restored_) return;
  restored_ = true;
  sigaction(SIGINT, &saved_.interrupt, nullptr);
  sigaction(SIGQUIT, &saved_.quit, nullptr);
  sigprocmask(SIG_SETMASK, &saved_.mask, nullptr);
}

Result<> EditorProcess::Wait() {
  if (pid_ < 0) return Fail("wait: no child processes");
  const pid_t pid = pid_;
  pid_ = -1;
  const sigset_t stop = stopSignals();
  int status = 0;
  int err = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      err = errno;
      break;
    }
    timespec interval = kPollInterval;
    int sig = sigtimedwait(&stop, nullptr, &interval);
    if (sig == SIGHUP || sig == SIGTERM) {
      // Passed on, so that the editor can save what it holds; it is not
      // left behind holding the terminal.
      kill(pid, sig);
      const auto deadline = std::chrono::steady_clock::now() + kSaveGrace;
      while (waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline) {
        timespec pause = kPollInterval;
        nanosleep(&pause, nullptr);
      }
      Restore();
      return std::unexpected(Error{ErrorCode::kInterrupted,
                                   fmt::format("interrupted: {}", lowerInitial(strsignal(sig)))});
    }
  }
  Restore();
  if (err != 0) return Fail(fmt::format("wait: {}", lowerInitial(std::strerror(err))));
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) return {};
    return Fail(fmt::format("exit status {}", WEXITSTATUS(status)));
  }
  if (WIFSIGNALED(status)) {
    return Fail(fmt::format("signal: {}", lowerInitial(strsignal(WTERMSIG(status)))));
  }
  return Fail(fmt::format("wait status {}", status));
}

}  // namespace vintu::interactions::desc
