/*
 * Generates UUID text: version 4 from libuuid one at a time, or from a single getrandom buffer for
 * many ids. Version 7 is made by writing a 48-bit millisecond time, the version and the variant
 * over libuuid random bytes. UuidV7Time checks the text's layout, hex digits, version and variant,
 * then reads the time back from its first twelve hex digits. Unparse is the single formatter for
 * all of them.
 */
#include "types/uuid.h"

#include <sys/random.h>
#include <uuid/uuid.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace vintu {
namespace {

std::string Unparse(const uuid_t raw) {
  // 36 characters plus the terminating NUL that uuid_unparse_lower writes; the returned string
  // keeps only the 36.
  char text[37];
  uuid_unparse_lower(raw, text);
  return std::string(text, 36);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // -1 marks a non-hex character, which the parser rejects.
  return -1;
}

}  // namespace

std::string NewUuid() {
  uuid_t raw;
  uuid_generate_random(raw);
  return Unparse(raw);
}

std::vector<std::string> NewUuids(size_t n) {
  // Sixteen bytes per id; for n = 0 the loop does not run and the result is empty.
  std::vector<unsigned char> bytes(16 * n);
  for (size_t got = 0; got < bytes.size();) {
    // getrandom may return fewer bytes than requested, so the loop resumes at `got` until the
    // buffer is full.
    ssize_t r = getrandom(bytes.data() + got, bytes.size() - got, 0);
    // A signal interrupted the call, so it is simply retried.
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {  // no system randomness: the library's own way, one id at a time
      std::vector<std::string> ids;
      for (size_t i = 0; i < n; ++i) ids.push_back(NewUuid());
      return ids;
    }
    got += static_cast<size_t>(r);
  }
  std::vector<std::string> ids;
  ids.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    uuid_t raw;
    std::memcpy(raw, bytes.data() + 16 * i, 16);
    // The high nibble of byte 6 is forced to 4, and the top two bits of byte 8 to 10; every other
    // bit stays random.
    raw[6] = static_cast<unsigned char>((raw[6] & 0x0F) | 0x40);  // version 4
    raw[8] = static_cast<unsigned char>((raw[8] & 0x3F) | 0x80);  // RFC 9562 variant
    ids.push_back(Unparse(raw));
  }
  return ids;
}

std::string NewUuidV7() {
  return UuidV7At(std::chrono::time_point_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now()));
}

std::string UuidV7At(UnixMillis time) {
  // The random bits of a version-4 UUID, with the time, version and variant
  // of version 7 written over them.
  uuid_t raw;
  uuid_generate_random(raw);
  constexpr int64_t kMaxMillis = (int64_t{1} << 48) - 1;
  // Times before the epoch become 0 and times past 2^48-1 ms become that maximum, so the value
  // always fits the six leading bytes.
  uint64_t ms = static_cast<uint64_t>(std::clamp<int64_t>(time.time_since_epoch().count(), 0, kMaxMillis));
  // Big-endian: byte 0 takes bits 40 to 47 and byte 5 takes bits 0 to 7.
  for (int i = 0; i < 6; ++i) raw[i] = static_cast<unsigned char>(ms >> (8 * (5 - i)));
  // Version 7 goes in the high nibble of byte 6; the top two bits of byte 8 become 10.
  raw[6] = static_cast<unsigned char>(0x70 | (raw[6] & 0x0f));
  raw[8] = static_cast<unsigned char>(0x80 | (raw[8] & 0x3f));
  return Unparse(raw);
}

std::optional<UnixMillis> UuidV7Time(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  uint64_t ms = 0;
  int digits = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // These are the dash positions of the 8-4-4-4-12 layout.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      continue;
    }
    int v = HexValue(text[i]);
    if (v < 0) return std::nullopt;
    // Only the first 12 hex digits (48 bits) form the time; the later digits are still checked for
    // being hex.
    if (digits < 12) ms = (ms << 4) | static_cast<uint64_t>(v);
    ++digits;
  }
  // Version 7, variant 10xx.
  if (text[14] != '7' || (HexValue(text[19]) & 0xc) != 0x8) return std::nullopt;
  // A 48-bit value always fits int64_t, so the cast keeps it unchanged.
  return UnixMillis(std::chrono::milliseconds(static_cast<int64_t>(ms)));
}

}  // namespace vintu
