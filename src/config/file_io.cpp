/*
 * Whole-file reads and atomic replacing writes on POSIX descriptors. Both retry a call that a
 * signal interrupts. Both save errno before any cleanup call can overwrite it. Errors name the
 * target path, even when the failing call was on the temporary file.
 */
#include "config/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <fmt/format.h>

namespace vintu::config {

Result<std::string> ReadWholeFile(const std::string& path) {
  // O_CLOEXEC keeps the descriptor from passing into programs this process executes.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(ErrnoError("open", path, errno));
  std::string out;
  char buf[8192];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      close(fd);
      return std::unexpected(ErrnoError("read", path, saved));
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return out;
}

Result<> WriteFileReplacing(const std::string& path, std::string_view content) {
  // The process id keeps two processes writing the same path from sharing a temporary file.
  // Creating it beside the target keeps the rename within one filesystem.
  std::string tmp = fmt::format("{}.{}.tmp", path, getpid());
  // O_NOFOLLOW refuses a symlink at the temporary name. O_TRUNC empties a file left there earlier.
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return std::unexpected(ErrnoError("open", path, errno));
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      close(fd);
      unlink(tmp.c_str());
      return std::unexpected(ErrnoError("write", path, saved));
    }
    // A short write moves the offset forward and the loop writes the rest.
    done += static_cast<size_t>(n);
  }
  // A failed close can report a write error that came late, so it aborts before the rename.
  if (close(fd) != 0) {
    int saved = errno;
    unlink(tmp.c_str());
    return std::unexpected(ErrnoError("close", path, saved));
  }
  if (rename(tmp.c_str(), path.c_str()) != 0) {
    int saved = errno;
    unlink(tmp.c_str());
    return std::unexpected(ErrnoError("rename", path, saved));
  }
  return {};
}

}  // namespace vintu::config
