// The records of signed requests as the server receives them: the JSON parts
// of the multipart bodies, the signed query of GET requests, and the checks
// on the values they carry.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "types/error.h"

namespace vintu::server {

// The signature part of a body (the second part; the third of a key change).
struct SigningPart {
  std::string Fingerprint;
  std::string SignatureType;
  std::string Signature;  // standard base64
  std::string Nonce;      // not signed, never relied on
};

// The signed first part of a registration.
struct RegisterPart {
  std::string Email;
  std::string PublicKey;  // standard base64 of the key's wire-format blob
  std::string Nonce;
};

// The signed first part of an e-mail change.
struct UpdatePart {
  std::string CurrentEmail;
  std::string NewEmail;
  std::string Nonce;
};

// The signed first part of a key change.
struct ChangeKeyPart {
  std::string Email;
  std::string NewPublicKey;  // standard base64 of the new key's wire-format blob
};

// Each parser takes one JSON object whose listed keys all hold strings
// (other keys are ignored). Invalid JSON, another type or a missing key:
// kMalformed.
Result<SigningPart> ParseSigningPart(std::string_view json);    // fingerprint, signature_type, signature, nonce
Result<RegisterPart> ParseRegisterPart(std::string_view json);  // email, public_key, nonce
Result<UpdatePart> ParseUpdatePart(std::string_view json);      // current_email, new_email, nonce
Result<ChangeKeyPart> ParseChangeKeyPart(std::string_view json);  // current_email, new_public_key

// Accepts an e-mail address that can name the account's calendar file: 1 to
// 254 bytes, none of them a control character, a space, "/" or "\", not
// starting with ".", with an "@" that is neither first nor last.
// Otherwise kMalformed "invalid e-mail address".
Result<> CheckEmail(std::string_view email);


// The signed query of a GET request: the signature covers Nonce followed
// directly by Fingerprint.
struct SignedQuery {
  std::string Nonce;
  std::string Fingerprint;
  std::string Signature;      // standard base64
  std::string SignatureType;
};

// Reads the query parameters "nonce", "fingerprint", "signature" and
// "signatureType" from `params` (decoded names and values). Each must occur
// exactly once and not be empty; otherwise kMalformed.
Result<SignedQuery> ParseSignedQuery(const std::multimap<std::string, std::string>& params);

}  // namespace vintu::server
