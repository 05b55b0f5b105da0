// Signed multipart bodies of the POST requests: the record's JSON part, then
// the signing fields of each key that signed it, each part with the header
// "Content-Type: application/json", in the multipart/mixed framing of
// wire/multipart.h.
#pragma once

#include <string>

#include "signing/ssh/signer.h"
#include "signing/requests/requests.h"
#include "types/error.h"
#include "wire/multipart.h"

namespace vintu::requests {

// Writes the JSON part of `signable` and, after signing those bytes with
// `signer`, a part with its signing fields (the signer's fingerprint, the
// signature's format and base64 blob, the record's nonce), which it also
// stores in the record. Returns the writer, not yet closed. Errors: those of
// the random source, GetFieldsJSON and the signer; on error `w` may hold a
// partial body.
Result<wire::MultipartWriter> CreateMultipartRequest(Signable& signable, std::string* w,
                                                     const libs::ssh::Signer& signer);

// The change-key body: the two parts of CreateMultipartRequest signed by
// `old_signer`, then a third part with the signing fields of the same JSON
// bytes signed by `signer` (the new key), Fingerprint empty, also stored as
// request.VerifyNewKey. Returns the writer, not yet closed.
Result<wire::MultipartWriter> CreateMultipartRequestWithNewKey(ChangeKeyRequest& request,
                                                               std::string* w,
                                                               const libs::ssh::Signer& old_signer,
                                                               const libs::ssh::Signer& signer);

}  // namespace vintu::requests
