#include "fileio/backup.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

namespace vintu::fileio {
namespace {

// Renames `from` to `to` unless `to` exists: 0, or an errno value (EEXIST
// when `to` is taken).
int renameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without RENAME_NOREPLACE: a hard link fails on a taken name.
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  if (unlink(from.c_str()) != 0) return errno;
  return 0;
}

bool exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

}  // namespace

Result<std::optional<std::string>> MoveAside(const std::string& path,
                                             std::initializer_list<const char*> companions) {
  if (!exists(path)) return std::optional<std::string>();
  for (int n = 1;; ++n) {
    std::string backup = fmt::format("{}.~{}~", path, n);
    if (exists(backup)) continue;
    int failed = renameNoReplace(path, backup);
    if (failed == EEXIST) continue;
    if (failed != 0) return std::unexpected(ErrnoError("rename", path, failed));
    for (const char* suffix : companions) {
      std::string companion = path + suffix;
      if (!exists(companion)) continue;
      if (int moved = renameNoReplace(companion, backup + suffix); moved != 0) {
        return std::unexpected(ErrnoError("rename", companion, moved));
      }
    }
    return std::optional<std::string>(backup);
  }
}

}  // namespace vintu::fileio
