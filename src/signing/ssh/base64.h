// Standard base64 (RFC 4648 section 4, the alphabet with + and /), on
// OpenSSL's codec.
#pragma once

#include <string>
#include <string_view>

#include "signing/ssh/secret.h"
#include "types/error.h"

namespace vintu::libs::ssh {

// With "=" padding.
std::string Base64Encode(std::string_view bytes);
// Without padding, as in "SHA256:" fingerprints.
std::string Base64EncodeRaw(std::string_view bytes);

// Decodes padded standard base64 exactly: no white space, no missing or
// misplaced padding. Errors: "illegal base64 data at input byte N".
Result<std::string> Base64Decode(std::string_view text);
// The same, into memory that is wiped when released.
Result<SecretBytes> Base64DecodeSecret(std::string_view text);

}  // namespace vintu::libs::ssh
