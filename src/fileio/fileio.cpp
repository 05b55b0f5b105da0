/*
 * Reads whole files into strings and writes files that replace their target in one rename. readAll
 * grows a single string by reading straight into its spare room, sized from fstat for a regular
 * file, and both readers hand their opened descriptor to it. ReplacingWriter holds a TempFile
 * beside the target together with its descriptor: Write appends through WriteAll, and Commit
 * closes the descriptor, renames, then tells the TempFile to keep the name. WriteFileReplacing
 * runs Open, Write and Commit in that order.
 */
#include "fileio/fileio.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include <fmt/format.h>

#include "fileio/scoped_fd.h"
#include "fileio/temp_file.h"

namespace vintu::fileio {

void PreferHugePages(void* begin, size_t size) {
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  const auto first = reinterpret_cast<uintptr_t>(begin);
  // Rounds the start up and the end down to 2 MiB boundaries: begin 0x100000 with size 0x500000
  // gives from 0x200000 and to 0x600000, two whole huge pages; a range holding no whole huge page
  // advises nothing.
  const uintptr_t from = (first + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t to = (first + size) & ~(kHugePage - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

namespace {

Result<std::string> readAll(const ScopedFd& fd, const std::string& path) {
  std::string out;
  // Read straight into the string, a regular file's size and a byte more at
  // first: its end is seen without growing the string.
  size_t room = 65536;
  struct stat info {};
  if (fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode)) {
    room = std::max(room, static_cast<size_t>(info.st_size) + 1);  // the file may still grow
  }
  for (;;) {
    const size_t had = out.size();
    ssize_t n = 0;
    int error = 0;
    // The string is sized to had + room, the lambda reads into the tail and returns the length
    // actually filled, so no unread bytes stay in it; on error or end of file it keeps just `had`.
    // errno is saved inside, before anything else can change it.
    out.resize_and_overwrite(had + room, [&](char* data, size_t size) {
      PreferHugePages(data + had, size - had);
      n = read(fd.get(), data + had, size - had);
      error = errno;
      return had + static_cast<size_t>(std::max<ssize_t>(n, 0));
    });
    if (n < 0) {
      if (error == EINTR) continue;
      return std::unexpected(ErrnoError("read", path, error));
    }
    if (n == 0) break;
    // Next round's room is the spare capacity the string already has, or, when it has none, as
    // many bytes as it holds, roughly doubling it: 64 KiB held with no spare gives 64 KiB more.
    room = out.capacity() > out.size() ? out.capacity() - out.size() : out.size();
  }
  return out;
}

}  // namespace

Result<std::string> ReadWholeFile(const std::string& path) {
  ScopedFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(ErrnoError("open", path, errno));
  return readAll(fd, path);
}

Result<std::string> ReadRegularFileNoFollow(const std::string& path) {
  // O_NONBLOCK: a FIFO put in the file's place does not block the open.
  ScopedFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd.valid()) return std::unexpected(ErrnoError("open", path, errno));
  struct stat info {};
  // The check runs on the open descriptor, not the name, so the file tested is the very file read
  // even if the name is replaced meanwhile.
  if (fstat(fd.get(), &info) != 0) return std::unexpected(ErrnoError("stat", path, errno));
  if (!S_ISREG(info.st_mode)) return Fail(fmt::format("open {}: not a regular file", path));
  return readAll(fd, path);
}

Result<> WriteAll(int fd, std::string_view data, std::string_view path) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(ErrnoError("write", path, errno));
    }
    // A short write leaves the rest in `data` for the next round; EINTR retries without losing any
    // bytes.
    data.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

Result<ReplacingWriter> ReplacingWriter::Open(const std::string& path, int mode) {
  std::filesystem::path target(path);
  // A bare file name has no parent path, so the temporary file goes in the current directory; it
  // must share the target's directory for the rename to replace within one file system.
  std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
  ScopedFd fd;
  auto tmp = TempFile::Open(dir, fmt::format(".{}.", target.filename().string()), mode, fd);
  if (!tmp) return std::unexpected(tmp.error());
  return ReplacingWriter(path, std::move(*tmp), std::move(fd));
}

Result<> ReplacingWriter::Write(std::string_view data) {
  if (!fd_.valid()) return Fail(fmt::format("write {}: already closed", tmp_.path()));
  return WriteAll(fd_.get(), data, tmp_.path());
}

Result<> ReplacingWriter::Commit() {
  if (!fd_.valid()) return Fail(fmt::format("close {}: already closed", tmp_.path()));
  // Closing before the rename surfaces errors that close reports before the new file takes
  // `path`'s place; once fd_ is invalid, both Write and Commit refuse.
  if (fd_.Close() != 0) return std::unexpected(ErrnoError("close", tmp_.path(), errno));
  if (rename(tmp_.path().c_str(), path_.c_str()) != 0) {
    return std::unexpected(ErrnoError("rename", path_, errno));
  }
  tmp_.Keep();  // it is `path` now
  return {};
}

Result<> WriteFileReplacing(const std::string& path, std::string_view content, int mode) {
  auto file = ReplacingWriter::Open(path, mode);
  if (!file) return std::unexpected(file.error());
  auto written = file->Write(content);
  if (!written) return written;
  return file->Commit();
}

}  // namespace vintu::fileio
