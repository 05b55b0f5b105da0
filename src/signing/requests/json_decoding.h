// Reading signed records back from the JSON text a peer sent: the signing
// fields and the JSON parts of the three POST requests, into the records
// the encoder writes them from.
#pragma once

#include <string_view>

#include "signing/requests/requests.h"
#include "types/error.h"

namespace vintu::requests {

// Each decoder takes one JSON object in which every key of its record holds
// a string; other keys are ignored. Invalid JSON (invalid UTF-8 included),
// another type or a missing key: kMalformed, "request part is not a JSON
// object" or "request part lacks the string \"<key>\"".

// fingerprint, signature_type, signature, nonce.
Result<SigningFields> DecodeSigningFields(std::string_view json);
// email, public_key, nonce.
Result<RegisterRequestJSON> DecodeRegisterRequestJSON(std::string_view json);
// current_email, new_email, nonce.
Result<UpdateRequestJSON> DecodeUpdateRequestJSON(std::string_view json);
// current_email, new_public_key, nonce.
Result<ChangeKeyRequestJSON> DecodeChangeKeyRequestJSON(std::string_view json);

}  // namespace vintu::requests
