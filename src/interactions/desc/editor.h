// The user's editor as a child process: started on a file with this
// process's standard streams, and waited for the way a shell's system()
// waits: while the editor runs, this process ignores SIGINT and SIGQUIT
// (the editor gets them, with their default handling), and a SIGHUP or
// SIGTERM ends the wait.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string_view>

#include "types/error.h"

namespace vintu::interactions::desc {

class EditorProcess {
 public:
  // Starts the editor command line `command` on `path`. The command is split
  // at each single space into the program and its leading arguments, and
  // `path` is appended as the last argument. A program without a slash is
  // looked up in $PATH; no shell is involved. Standard output is flushed
  // first. Errors: "exec: \"<program>\": executable file not found in $PATH"
  // when the lookup finds nothing (an empty program included); otherwise
  // "fork/exec <program>: <reason>".
  static Result<EditorProcess> Start(std::string_view command, std::string_view path);

  EditorProcess(EditorProcess&& other) noexcept;
  EditorProcess& operator=(EditorProcess&&) = delete;
  EditorProcess(const EditorProcess&) = delete;
  ~EditorProcess();  // waits for the editor when Wait was not called

  // Blocks until the editor exits. Errors: "exit status <n>" for a non-zero
  // exit, "signal: <name>" when a signal ended it, "wait: <reason>" when
  // waiting fails; kInterrupted "interrupted: <signal name>" when this
  // process got SIGHUP or SIGTERM, which is passed on to the editor (waited
  // for up to two seconds more, so that it can save what it holds).
  Result<> Wait();

 private:
  // The signal dispositions and mask this process had before the editor.
  struct Saved {
    struct sigaction interrupt {};
    struct sigaction quit {};
    sigset_t mask{};
  };

  EditorProcess(pid_t pid, const Saved& saved) : pid_(pid), saved_(saved) {}
  void Restore();

  pid_t pid_;
  Saved saved_;
  bool restored_ = false;
};

}  // namespace vintu::interactions::desc
