// The one place where the server checks request signatures: every endpoint
// calls CheckSignature and nothing else, and it verifies with the clients'
// own code.
#pragma once

#include <string>
#include <string_view>

#include "signing/requests/requests.h"
#include "types/error.h"

namespace vintu::server {

// Succeeds exactly when `signing`'s Signature (standard base64 of an SSH
// signature blob) with its SignatureType is a valid signature of exactly
// `signed_bytes` under the public key whose SSH wire-format blob is
// `public_key_blob` (requests::VerifySignature). Any failure (an unparsable
// key or signature, an unsupported type, a wrong signature) is an error, and
// the request is refused with 401. The other fields of `signing` play no part.
Result<> CheckSignature(std::string_view public_key_blob, std::string_view signed_bytes,
                        const requests::SigningFields& signing);

// What identifies a signature among all accepted ones: the lower-case hex
// SHA-256 of its type, a NUL byte and its blob (base64-decoded; the text
// itself when it does not decode), so that two spellings of one signature's
// base64 have one digest.
std::string SignatureDigest(const requests::SigningFields& signing);

}  // namespace vintu::server
