/*
 * Creates files under fresh random names in a given directory, each held by a TempFile whose
 * destructor unlinks the name while it owns it. openWith draws names from an injected source and
 * opens them exclusively. Create and Open pass the kernel's random source, and CreateWith also
 * writes the content and closes the file. A move hands ownership over, so the name is removed at
 * most once.
 */
#include "fileio/temp_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <fmt/format.h>

#include "fileio/fileio.h"
#include "fileio/scoped_fd.h"

namespace vintu::fileio {
namespace {

// A number from the kernel's random source; getrandom blocks only before the
// pool is first seeded at boot.
uint64_t randomNumber() {
  uint64_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  size_t got = 0;
  while (got < sizeof value) {
    ssize_t n = getrandom(bytes + got, sizeof value - got, 0);
    if (n < 0 && errno == EINTR) continue;
    // On a getrandom failure other than EINTR, or a zero count, the loop stops and any bytes not
    // yet filled stay zero.
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return value;
}

}  // namespace

Result<TempFile> TempFile::Create(std::string_view dir, std::string_view prefix,
                                  std::string_view content, int mode) {
  return CreateWith(dir, prefix, content, mode, randomNumber);
}

Result<TempFile> TempFile::Open(std::string_view dir, std::string_view prefix, int mode,
                                ScopedFd& fd) {
  return openWith(dir, prefix, mode, randomNumber, fd);
}

Result<TempFile> TempFile::CreateWith(std::string_view dir, std::string_view prefix,
                                      std::string_view content, int mode,
                                      const std::function<uint64_t()>& draw) {
  ScopedFd fd;
  auto file = openWith(dir, prefix, mode, draw, fd);
  // On a failed write or close, `file` is destroyed on return and its destructor unlinks the name
  // while it owns it.
  if (!file) return file;
  auto written = WriteAll(fd.get(), content, file->path());
  if (!written) return std::unexpected(written.error());
  if (fd.Close() != 0) return std::unexpected(ErrnoError("close", file->path(), errno));
  return file;
}

Result<TempFile> TempFile::openWith(std::string_view dir, std::string_view prefix, int mode,
                                    const std::function<uint64_t()>& draw, ScopedFd& fd) {
  std::string path;
  int open_errno = 0;
  // Up to kMaxNameDraws names are tried. Only EEXIST, a name already taken, draws another; any
  // other error stops at once and is reported with the last path tried.
  for (int attempt = 0; attempt < kMaxNameDraws; ++attempt) {
    path = (std::filesystem::path(dir) / fmt::format("{}{}", prefix, draw())).string();
    // O_EXCL fails on any existing name, a symbolic link included.
    fd = ScopedFd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       static_cast<mode_t>(mode)));
    if (fd.valid()) return TempFile(path);
    open_errno = errno;
    if (open_errno != EEXIST) break;
  }
  return std::unexpected(ErrnoError("open", path, open_errno));
}

TempFile::TempFile(TempFile&& other) noexcept
    : path_(std::move(other.path_)), owned_(other.owned_) {
  // Clearing the source's flag leaves one owner, so only the object moved into unlinks the file.
  other.owned_ = false;
}

TempFile::~TempFile() {
  if (owned_) unlink(path_.c_str());
}

Result<> TempFile::Remove() {
  // Ownership is dropped before unlinking, so a failed removal is not tried again by the
  // destructor.
  owned_ = false;
  if (unlink(path_.c_str()) != 0) return std::unexpected(ErrnoError("remove", path_, errno));
  return {};
}

}  // namespace vintu::fileio
