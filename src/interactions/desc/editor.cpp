#include "interactions/desc/editor.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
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

  std::cout.flush();
  std::fflush(stdout);
  pid_t pid = -1;
  int rc = search_path ? posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ)
                       : posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc == ENOENT && search_path) return not_found();
  if (rc != 0) return std::unexpected(ErrnoError("fork/exec", program, rc));
  return EditorProcess(pid);
}

EditorProcess::EditorProcess(EditorProcess&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }

EditorProcess::~EditorProcess() {
  if (pid_ < 0) return;
  int status = 0;
  waitFor(pid_, &status);
}

Result<> EditorProcess::Wait() {
  if (pid_ < 0) return Fail("wait: no child processes");
  int status = 0;
  int err = waitFor(pid_, &status);
  pid_ = -1;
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
