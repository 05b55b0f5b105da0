// Changes the working directory for a scope and changes it back after.
#pragma once

#include <unistd.h>

#include <climits>
#include <string>

namespace vintu::testutil {

class ScopedChdir {
 public:
  explicit ScopedChdir(const std::string& dir) {
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf) != nullptr) previous_ = buf;
    ok_ = chdir(dir.c_str()) == 0;
  }
  // A failure to change back cannot be reported; the directory stays.
  ~ScopedChdir() {
    if (!previous_.empty() && chdir(previous_.c_str()) != 0) return;
  }
  ScopedChdir(const ScopedChdir&) = delete;
  ScopedChdir& operator=(const ScopedChdir&) = delete;

  bool ok() const { return ok_; }

 private:
  std::string previous_;
  bool ok_ = false;
};

}  // namespace vintu::testutil
