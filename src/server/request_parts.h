// What only the server reads of signed requests: the signed query of GET
// requests, and the checks on the values that requests carry.
#pragma once

#include <chrono>
#include <cstddef>
#include <ctime>
#include <map>
#include <string>
#include <string_view>

#include "signing/requests/requests.h"
#include "types/error.h"

namespace vintu::server {

// How far a nonce's time may lie ahead of the server's clock.
inline constexpr std::chrono::seconds kClockSkew{300};

// Accepts an e-mail address as RFC 5321 and RFC 6531 allow it on the wire:
// at most 254 bytes; a local part of 1 to 64 bytes, dot-separated atoms of
// letters, digits, the characters !#$%&'*+-/=?^_`{|}~ and non-ASCII UTF-8;
// "@"; a domain of dot-separated labels of 1 to 63 bytes, each letters,
// digits, hyphens (not first or last) or non-ASCII UTF-8. Quoted local parts
// and address literals are refused. REQUIRES: `email` is valid UTF-8 (the
// JSON decoder guarantees it). Otherwise kMalformed "invalid e-mail address".
Result<> CheckEmail(std::string_view email);

// Accepts the nonce of a signed JSON part or query: a version-7 UUID whose
// time lies at most `max_age` before `now` and at most kClockSkew after it.
// Empty: kMalformed "missing nonce"; not a version-7 UUID: kMalformed
// "invalid nonce"; too old: kNonceUsed "nonce expired"; too far ahead:
// kNonceUsed "nonce is from the future".
Result<> CheckNonce(std::string_view nonce, std::time_t now, std::chrono::seconds max_age);

// Reads the signed query of a GET request from `params` (decoded names and
// values) as its signing fields: "nonce", "fingerprint", "signature" and
// "signatureType". Each must occur exactly once and not be empty; otherwise
// kMalformed. Its signature covers requests::SignedQueryBytes(Nonce,
// Fingerprint), so here, unlike in a POST body, the nonce is signed.
Result<requests::SigningFields> ParseSignedQuery(
    const std::multimap<std::string, std::string>& params);

}  // namespace vintu::server
