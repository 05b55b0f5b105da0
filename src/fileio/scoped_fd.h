// An open file descriptor owned by one scope: closed when the scope ends.
#pragma once

#include <unistd.h>

#include <utility>

namespace vintu::fileio {

class ScopedFd {
 public:
  explicit ScopedFd(int fd = -1) : fd_(fd) {}
  ScopedFd(ScopedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  ScopedFd& operator=(ScopedFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  ~ScopedFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

  // Closes the descriptor now; returns close's result (0, or -1 with errno set).
  int Close() { return close(std::exchange(fd_, -1)); }

 private:
  void reset() {
    if (fd_ >= 0) close(std::exchange(fd_, -1));
  }

  int fd_;
};

}  // namespace vintu::fileio
