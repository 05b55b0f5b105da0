// A file this process created under a fresh random name and owns: removed
// when its owner goes out of scope, on every path, unless kept on purpose.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "fileio/scoped_fd.h"
#include "types/error.h"

namespace vintu::fileio {

class TempFile {
 public:
  // Creates "<dir>/<prefix><n>" holding `content`, with permission bits
  // `mode` before the umask. n is a 64-bit number from the system's random
  // source, drawn again when the name is taken. The creation is exclusive:
  // an existing file or link of that name is never opened or followed.
  // Errors: the creation error ("open <path>: file exists" once every draw
  // found its name taken) or the write error; no file is left behind.
  static Result<TempFile> Create(std::string_view dir, std::string_view prefix,
                                 std::string_view content, int mode);

  // Create, taking each candidate number from `draw` (for tests).
  static Result<TempFile> CreateWith(std::string_view dir, std::string_view prefix,
                                     std::string_view content, int mode,
                                     const std::function<uint64_t()>& draw);

  // Create without content, the file left open for writing: `fd` is given
  // its descriptor.
  static Result<TempFile> Open(std::string_view dir, std::string_view prefix, int mode,
                               ScopedFd& fd);

  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&&) = delete;
  TempFile(const TempFile&) = delete;
  ~TempFile();  // removes the file unless Keep or Remove was called

  const std::string& path() const { return path_; }

  // Leaves the file in place when the owner goes.
  void Keep() { owned_ = false; }

  // Removes the file now. Errors: "remove <path>: <reason>".
  Result<> Remove();

 private:
  explicit TempFile(std::string path) : path_(std::move(path)) {}
  static Result<TempFile> openWith(std::string_view dir, std::string_view prefix, int mode,
                                   const std::function<uint64_t()>& draw, ScopedFd& fd);

  std::string path_;
  bool owned_ = true;
};

// How many names Create tries before returning the creation error.
inline constexpr int kMaxNameDraws = 100;

}  // namespace vintu::fileio
