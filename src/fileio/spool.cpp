/*
 * Append copies text into fixed-size pieces allocated only when the last is full. WriteTo hands
 * the pieces back in order, the last one cut to the bytes actually used.
 */
#include "fileio/spool.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "fileio/fileio.h"

namespace vintu::fileio {
namespace {

constexpr size_t kHugePageBytes = size_t{2} << 20;

}  // namespace

void Spool::Append(std::string_view text) {
  while (!text.empty()) {
    // size_ equals the pieces' total room only when there are none or the last is full; an empty
    // spool with no pieces allocates on its first byte.
    if (size_ == pieces_.size() * kPieceBytes) {  // every piece is full
      auto* piece = static_cast<char*>(std::aligned_alloc(kHugePageBytes, kPieceBytes));
      if (piece == nullptr) throw std::bad_alloc();
      PreferHugePages(piece, kPieceBytes);
      pieces_.emplace_back(piece);
    }
    const size_t used = size_ % kPieceBytes;
    const size_t n = std::min(text.size(), kPieceBytes - used);
    std::memcpy(pieces_.back().get() + used, text.data(), n);
    size_ += n;
    text.remove_prefix(n);
  }
}

Result<> Spool::WriteTo(const std::function<Result<>(std::string_view)>& write) const {
  for (size_t i = 0; i < pieces_.size(); ++i) {
    // Every piece before the last is full; the last gives size_ - i * kPieceBytes bytes.
    const size_t n = std::min(kPieceBytes, size_ - i * kPieceBytes);
    auto written = write({pieces_[i].get(), n});
    if (!written) return written;
  }
  return {};
}

}  // namespace vintu::fileio
