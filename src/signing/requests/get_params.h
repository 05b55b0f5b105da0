// The signed query of GET requests: a fresh nonce, the signer's fingerprint
// and its signature over the two, in URL query form.
#pragma once

#include <string>
#include <string_view>

#include "signing/ssh/signer.h"
#include "types/error.h"

namespace vintu::requests {

// fingerprint=F&nonce=N&signature=S&signatureType=T: N a new version-7 UUID
// (its creation time and random bits), F the signer's fingerprint, S the standard base64 of the
// signer's signature over the bytes of N followed by F, T its format. Values
// escaped by QueryEscape. Errors: the signer's.
Result<std::string> GeneratedAuthedGETParams(const libs::ssh::Signer& signer);

// The same with a given nonce.
Result<std::string> AuthedGETParamsWithNonce(const libs::ssh::Signer& signer,
                                             std::string_view nonce);

// The bytes a query's signature covers: `nonce` followed directly by
// `fingerprint`, with no separator.
std::string SignedQueryBytes(std::string_view nonce, std::string_view fingerprint);

// `text` escaped for a query value: letters, digits and - _ . ~ stay, a
// space becomes +, every other byte %XX with upper-case hex digits.
std::string QueryEscape(std::string_view text);

}  // namespace vintu::requests
