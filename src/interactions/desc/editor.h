// The user's editor as a child process: started on a file with this
// process's standard streams, and waited for.
#pragma once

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
  // waiting fails.
  Result<> Wait();

 private:
  explicit EditorProcess(pid_t pid) : pid_(pid) {}

  pid_t pid_;
};

}  // namespace vintu::interactions::desc
