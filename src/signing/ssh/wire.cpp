/*
 * Writes and reads the SSH wire encoding. The Append functions add to the end of a caller's
 * string. WireReader consumes a borrowed view from the front, so ReadString and ReadMpint return
 * views into the caller's bytes that live only as long as those bytes.
 */
#include "signing/ssh/wire.h"

namespace vintu::libs::ssh {

void AppendUint32(std::string* out, uint32_t value) {
  out->push_back(static_cast<char>(value >> 24));
  out->push_back(static_cast<char>(value >> 16));
  out->push_back(static_cast<char>(value >> 8));
  out->push_back(static_cast<char>(value));
}

void AppendString(std::string* out, std::string_view bytes) {
  AppendUint32(out, static_cast<uint32_t>(bytes.size()));
  out->append(bytes);
}

// Example: magnitude 00 00 80 loses its two leading zeros, then gets one zero byte back because
// its top bit is set, giving length 2 and bytes 00 80; an empty or all-zero magnitude writes
// length 0.
void AppendMpint(std::string* out, std::string_view magnitude) {
  while (!magnitude.empty() && magnitude.front() == '\0') magnitude.remove_prefix(1);
  bool pad = !magnitude.empty() && (static_cast<uint8_t>(magnitude.front()) & 0x80) != 0;
  AppendUint32(out, static_cast<uint32_t>(magnitude.size() + (pad ? 1 : 0)));
  if (pad) out->push_back('\0');
  out->append(magnitude);
}

Result<uint8_t> WireReader::ReadByte() {
  if (data_.empty()) return Fail("ssh: short read");
  uint8_t b = static_cast<uint8_t>(data_.front());
  data_.remove_prefix(1);
  return b;
}

Result<uint32_t> WireReader::ReadUint32() {
  if (data_.size() < 4) return Fail("ssh: short read");
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(data_[i]);
  data_.remove_prefix(4);
  return v;
}

Result<std::string_view> WireReader::ReadString() {
  auto n = ReadUint32();
  if (!n) return std::unexpected(n.error());
  if (data_.size() < *n) return Fail("ssh: short read");
  std::string_view s = data_.substr(0, *n);
  data_.remove_prefix(*n);
  return s;
}

Result<std::string_view> WireReader::ReadMpint() {
  auto s = ReadString();
  if (!s) return std::unexpected(s.error());
  std::string_view m = *s;
  // The sign is tested before zeros are stripped, so 00 80 reads as 128 while a lone 80 is
  // rejected.
  if (!m.empty() && (static_cast<uint8_t>(m.front()) & 0x80) != 0)
    return Fail("ssh: negative mpint");
  while (!m.empty() && m.front() == '\0') m.remove_prefix(1);
  return m;
}

}  // namespace vintu::libs::ssh
