// Text gathered in memory to be written out in one go later.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "types/error.h"

namespace vintu::fileio {

// Text held in pieces of kPieceBytes, each aligned to and advised for huge
// pages before it is touched: a large text takes a few page faults a piece
// instead of one per 4 KiB page, and nothing is copied as it grows.
class Spool {
 public:
  static constexpr size_t kPieceBytes = size_t{8} << 20;

  void Append(std::string_view text);
  size_t size() const { return size_; }
  // Calls `write` on the text in order, a piece at a time; stops at and
  // returns the first error.
  Result<> WriteTo(const std::function<Result<>(std::string_view)>& write) const;

 private:
  struct FreePiece {
    void operator()(char* piece) const noexcept { std::free(piece); }
  };
  std::vector<std::unique_ptr<char, FreePiece>> pieces_;
  size_t size_ = 0;
};

}  // namespace vintu::fileio
