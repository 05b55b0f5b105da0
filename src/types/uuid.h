// Identifiers and nonces in the UUID text form (RFC 9562): 36 lower-case
// characters, 8-4-4-4-12 hexadecimal digits.
//   - Item ids are random version-4 UUIDs.
//   - Request nonces are version-7 UUIDs: their first 48 bits are the Unix
//     time of creation in milliseconds, the rest random, so a server can tell
//     how old a nonce is.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vintu {

using UnixMillis = std::chrono::sys_time<std::chrono::milliseconds>;

// A random version-4 UUID.
std::string NewUuid();

// `n` random version-4 UUIDs, their random bits read from the system in one
// request rather than one per id (as NewUuid does).
std::vector<std::string> NewUuids(size_t n);

// A version-7 UUID of the current time.
std::string NewUuidV7();

// A version-7 UUID of `time` (clamped to the 48 bits of milliseconds the
// format holds), with random bits.
std::string UuidV7At(UnixMillis time);

// The creation time of the version-7 UUID `text`. Not a version-7 UUID in
// its text form (either case of hex digits): nothing.
std::optional<UnixMillis> UuidV7Time(std::string_view text);

}  // namespace vintu
