// Whole-file reads and replacing writes, with errors worded as
// "open config.toml: permission denied".
#pragma once

#include <string>
#include <string_view>

#include "fileio/scoped_fd.h"
#include "fileio/temp_file.h"
#include "types/error.h"

namespace vintu::fileio {

Result<std::string> ReadWholeFile(const std::string& path);

// Asks the kernel to back the whole 2 MiB pages within [begin, begin + size),
// memory not touched yet, with huge pages where it does so on request: a
// large buffer then takes a few hundred page faults instead of one per
// 4 KiB page. A kernel that does not is no error.
void PreferHugePages(void* begin, size_t size);

// ReadWholeFile of a regular file that `path` names itself: a symbolic link
// there is not followed ("open <path>: too many levels of symbolic links")
// and anything but a regular file is refused ("open <path>: not a regular
// file").
Result<std::string> ReadRegularFileNoFollow(const std::string& path);

// A file written in pieces that replaces `path` whole: a new temporary file
// beside `path` (permission bits `mode` before the umask), renamed over it
// by Commit, so readers see the old file or the new one, never a part. Until
// Commit succeeds `path` is unchanged; the temporary file is removed when
// the writer goes uncommitted.
class ReplacingWriter {
 public:
  static Result<ReplacingWriter> Open(const std::string& path, int mode);
  // Appends `data` to the new file.
  Result<> Write(std::string_view data);
  // Closes the new file and renames it over `path`.
  Result<> Commit();

 private:
  ReplacingWriter(std::string path, TempFile tmp, ScopedFd fd)
      : path_(std::move(path)), tmp_(std::move(tmp)), fd_(std::move(fd)) {}

  std::string path_;
  TempFile tmp_;
  ScopedFd fd_;
};

// Writes `content` to a new temporary file beside `path` (permission bits
// `mode` before the umask) and renames it over `path`: readers see the old
// file or the new one, never a part. On error `path` is unchanged and the
// temporary file is gone.
Result<> WriteFileReplacing(const std::string& path, std::string_view content, int mode);

// Writes all of `data` to the open descriptor `fd`. Errors: "write <path>: <reason>".
Result<> WriteAll(int fd, std::string_view data, std::string_view path);

}  // namespace vintu::fileio
