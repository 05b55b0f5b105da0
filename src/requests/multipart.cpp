/*
 * Builds the signed multipart request bodies. It draws a random boundary, writes the record's JSON
 * part, signs those exact JSON bytes, and writes the resulting signing fields as a second part.
 * The change-key variant adds a third part signed by the new key. MultipartWriter only appends to
 * the caller's string, and the parts are written in the order they are produced.
 */
#include "requests/multipart.h"

#include <openssl/rand.h>

#include <fmt/format.h>

#include "libs/ssh/base64.h"

namespace vintu::requests {
namespace {

constexpr char kJSONType[] = "application/json";

namespace ssh = libs::ssh;

}  // namespace

// first_ leaves out the leading CRLF on the first part. Later parts begin with CRLF because that
// break belongs to the boundary delimiter, not to the previous body.
void MultipartWriter::WritePart(std::string_view content_type, std::string_view body) {
  sink_->append(fmt::format("{}--{}\r\nContent-Type: {}\r\n\r\n", first_ ? "" : "\r\n", boundary_,
                            content_type));
  sink_->append(body);
  first_ = false;
}

void MultipartWriter::Close() { sink_->append(fmt::format("\r\n--{}--\r\n", boundary_)); }

// 30 bytes become 60 hex digits, within the 70-character boundary limit. RAND_bytes returns 1 only
// on success.
Result<std::string> NewBoundary() {
  unsigned char random[30];
  if (RAND_bytes(random, sizeof random) != 1) return Fail("crypto/rand: random source failed");
  std::string hex;
  for (unsigned char b : random) hex += fmt::format("{:02x}", b);
  return hex;
}

Result<MultipartWriter> CreateMultipartRequest(Signable& signable, std::string* w,
                                               const ssh::Signer& signer) {
  // The boundary is drawn before anything is written, so a random-source failure leaves `w`
  // untouched.
  auto boundary = NewBoundary();
  if (!boundary) return std::unexpected(boundary.error());
  MultipartWriter writer(w, *boundary);
  auto json = signable.GetFieldsJSON();
  if (!json) return std::unexpected(json.error());
  writer.WritePart(kJSONType, *json);
  // The signature covers the same bytes just written as the first part.
  auto sig = signer.Sign(*json);
  if (!sig) return std::unexpected(sig.error());
  SigningFields sf{ssh::Fingerprint(signer.PublicKey), sig->Format, ssh::Base64Encode(sig->Blob),
                   signable.GetNonce()};
  // The record gets its signing fields before the second part is encoded from them.
  signable.SetSigningFields(sf);
  writer.WritePart(kJSONType, EncodeSigningFields(sf));
  return writer;
}

Result<MultipartWriter> CreateMultipartRequestWithNewKey(ChangeKeyRequest& request, std::string* w,
                                                         const ssh::Signer& old_signer,
                                                         const ssh::Signer& signer) {
  auto writer = CreateMultipartRequest(request, w, old_signer);
  if (!writer) return std::unexpected(writer.error());
  auto sig = request.SignFields(signer);
  if (!sig) return std::unexpected(sig.error());
  // The new key's part carries an empty fingerprint, and the same fields are kept in
  // request.VerifyNewKey.
  request.VerifyNewKey =
      SigningFields{"", sig->Format, ssh::Base64Encode(sig->Blob), request.GetNonce()};
  writer->WritePart(kJSONType, EncodeSigningFields(request.VerifyNewKey));
  return writer;
}

}  // namespace vintu::requests
