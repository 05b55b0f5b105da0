// Signed multipart bodies of the POST requests: the record's JSON part, then
// the signing fields of each key that signed it, each part with the header
// "Content-Type: application/json", in the multipart/mixed framing.
#pragma once

#include <string>
#include <string_view>

#include "libs/ssh/signer.h"
#include "requests/requests.h"
#include "types/error.h"

namespace vintu::requests {

// Writes multipart framing into a string it does not own:
// "--B\r\n<headers>\r\n<body>" for the first part, "\r\n--B\r\n..." for the
// next, and "\r\n--B--\r\n" on Close.
class MultipartWriter {
 public:
  // REQUIRES: `sink` outlives the writer. `boundary` is 1 to 70 characters
  // that never occur in a part's body.
  MultipartWriter(std::string* sink, std::string boundary)
      : sink_(sink), boundary_(std::move(boundary)) {}

  const std::string& Boundary() const { return boundary_; }
  // Writes a part whose one header is "Content-Type: <content_type>".
  void WritePart(std::string_view content_type, std::string_view body);
  // Writes the closing boundary line. Nothing is written after it.
  void Close();

 private:
  std::string* sink_;
  std::string boundary_;
  bool first_ = true;
};

// 30 bytes from the cryptographic random source as 60 lower-case hex digits.
// Errors: the random source fails.
Result<std::string> NewBoundary();

// Writes the JSON part of `signable` and, after signing those bytes with
// `signer`, a part with its signing fields (the signer's fingerprint, the
// signature's format and base64 blob, the record's nonce), which it also
// stores in the record. Returns the writer, not yet closed. Errors: those of
// the random source, GetFieldsJSON and the signer; on error `w` may hold a
// partial body.
Result<MultipartWriter> CreateMultipartRequest(Signable& signable, std::string* w,
                                               const libs::ssh::Signer& signer);

// The change-key body: the two parts of CreateMultipartRequest signed by
// `old_signer`, then a third part with the signing fields of the same JSON
// bytes signed by `signer` (the new key), Fingerprint empty, also stored as
// request.VerifyNewKey. Returns the writer, not yet closed.
Result<MultipartWriter> CreateMultipartRequestWithNewKey(ChangeKeyRequest& request, std::string* w,
                                                         const libs::ssh::Signer& old_signer,
                                                         const libs::ssh::Signer& signer);

}  // namespace vintu::requests
