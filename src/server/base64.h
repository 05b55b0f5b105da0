// Standard base64 (RFC 4648 alphabet with "=" padding), as used for keys and
// signatures in requests.
#pragma once

#include <string>
#include <string_view>

#include "types/error.h"

namespace vintu::server {

// Decodes padded standard base64. Whitespace, other alphabets, missing or
// misplaced padding: kMalformed "invalid base64".
Result<std::string> DecodeBase64(std::string_view text);

// Encodes `bytes` as padded standard base64.
std::string EncodeBase64(std::string_view bytes);

}  // namespace vintu::server
