// The one place where the server checks request signatures and derives key
// fingerprints: every endpoint calls these two functions and nothing else.
#pragma once

#include <string>
#include <string_view>

#include "types/error.h"

namespace vintu::server {

// Checks that `signature_base64` (standard base64 of an SSH signature blob
// whose format name is `signature_type`, such as "ssh-ed25519") is a valid
// signature of exactly `signed_bytes` under the public key whose SSH
// wire-format blob is `public_key_blob`. Returns nothing when it is; any
// failure (undecodable key or signature, unsupported type, wrong signature)
// is an error and the request is refused with 401. The clients' own
// verification (requests::VerifySignature) does the check.
Result<> CheckSignature(std::string_view public_key_blob, std::string_view signed_bytes,
                        std::string_view signature_type, std::string_view signature_base64);

// The key's fingerprint: "SHA256:" and the unpadded standard base64 of the
// SHA-256 digest of `public_key_blob`.
std::string PublicKeyFingerprint(std::string_view public_key_blob);

}  // namespace vintu::server
