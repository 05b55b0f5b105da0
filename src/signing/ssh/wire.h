// The SSH wire encoding (RFC 4251 section 5): big-endian uint32, byte
// strings prefixed by their uint32 length, and mpints (two's-complement
// big-endian integers, here always non-negative).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "types/error.h"

namespace vintu::libs::ssh {

void AppendUint32(std::string* out, uint32_t value);
void AppendString(std::string* out, std::string_view bytes);
// `magnitude` is an unsigned big-endian number; leading zero bytes are
// dropped and a zero byte is put in front when the top bit is set.
void AppendMpint(std::string* out, std::string_view magnitude);

// Reads the encoding front to back over bytes it does not own. Every read
// fails with "ssh: short read" when the data ends too early.
class WireReader {
 public:
  explicit WireReader(std::string_view data) : data_(data) {}

  Result<uint8_t> ReadByte();
  Result<uint32_t> ReadUint32();
  Result<std::string_view> ReadString();
  // A non-negative mpint as its unsigned big-endian magnitude without leading
  // zeros. Errors: "ssh: negative mpint".
  Result<std::string_view> ReadMpint();
  // The bytes not read yet.
  std::string_view Rest() const { return data_; }
  bool Empty() const { return data_.empty(); }

 private:
  std::string_view data_;
};

}  // namespace vintu::libs::ssh
