#include "interactions/desc/temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>

#include <fmt/format.h>

#include "interactions/desc/temp_file_internal.h"

namespace vintu::interactions::desc {
namespace {

// Writes all of `data` to `fd`; the errno of the failed write otherwise.
int writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

}  // namespace

std::string descTempDir() {
  const char* dir = std::getenv("TMPDIR");
  if (dir != nullptr && *dir != '\0') return dir;
  return "/tmp";
}

Result<std::string> createDescTempFile(std::string_view desc, const std::string& dir,
                                       const std::function<int()>& draw_number) {
  std::string path;
  int fd = -1;
  int open_errno = 0;
  for (int attempt = 0; attempt < kMaxNameDraws; ++attempt) {
    path = (std::filesystem::path(dir) / fmt::format("vintu-{}", draw_number())).string();
    // O_EXCL fails on any existing name, a symbolic link included.
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) break;
    open_errno = errno;
    if (open_errno != EEXIST) break;
  }
  if (fd < 0) return std::unexpected(ErrnoError("open", path, open_errno));

  int write_errno = writeAll(fd, desc);
  if (close(fd) != 0 && write_errno == 0) write_errno = errno;
  if (write_errno != 0) {
    unlink(path.c_str());
    return std::unexpected(ErrnoError("write", path, write_errno));
  }
  return path;
}

Result<std::string> DescTempFile(std::string_view desc) {
  std::mt19937 generator(static_cast<std::mt19937::result_type>(std::time(nullptr)));
  std::uniform_int_distribution<int> number(0, 65535);
  return createDescTempFile(desc, descTempDir(), [&] { return number(generator); });
}

}  // namespace vintu::interactions::desc
