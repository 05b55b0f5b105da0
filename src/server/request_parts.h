// What only the server reads of signed requests: the signed query of GET
// requests, and the checks on the values that requests carry.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "requests/requests.h"
#include "types/error.h"

namespace vintu::server {

// The longest nonce the server records, in bytes.
inline constexpr size_t kMaxNonceBytes = 128;

// Accepts an e-mail address that can name the account's calendar file: 1 to
// 254 bytes, none of them a control character, a space, "/" or "\", not
// starting with ".", with an "@" that is neither first nor last.
// Otherwise kMalformed "invalid e-mail address".
Result<> CheckEmail(std::string_view email);

// Accepts the nonce of a signed JSON part or query: 1 to kMaxNonceBytes
// printable ASCII characters (no space). Empty: kMalformed "missing nonce";
// otherwise kMalformed "invalid nonce".
Result<> CheckNonce(std::string_view nonce);

// Reads the signed query of a GET request from `params` (decoded names and
// values) as its signing fields: "nonce", "fingerprint", "signature" and
// "signatureType". Each must occur exactly once and not be empty; otherwise
// kMalformed. Its signature covers requests::SignedQueryBytes(Nonce,
// Fingerprint), so here, unlike in a POST body, the nonce is signed.
Result<requests::SigningFields> ParseSignedQuery(
    const std::multimap<std::string, std::string>& params);

}  // namespace vintu::server
