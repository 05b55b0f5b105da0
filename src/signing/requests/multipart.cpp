/*
 * Builds the signed multipart bodies of POST requests. CreateMultipartRequest picks a boundary and
 * writes the record's JSON. It then signs those same bytes, stores the signing fields in the
 * record and writes them as the second part. CreateMultipartRequestWithNewKey runs this with the
 * old key, then signs the JSON again with the new key and appends a third part.
 */
#include "signing/requests/multipart.h"

#include "signing/ssh/base64.h"

namespace vintu::requests {
namespace {

constexpr char kJSONType[] = "application/json";

namespace ssh = libs::ssh;
using wire::MultipartWriter;
using wire::NewBoundary;

}  // namespace

Result<MultipartWriter> CreateMultipartRequest(Signable& signable, std::string* w,
                                               const ssh::Signer& signer) {
  auto boundary = NewBoundary();
  if (!boundary) return std::unexpected(boundary.error());
  MultipartWriter writer(w, *boundary);
  auto json = signable.GetFieldsJSON();
  if (!json) return std::unexpected(json.error());
  writer.WritePart(kJSONType, *json);
  // The signature covers exactly the bytes just written as the first part, so the receiver can
  // verify that part as it arrived.
  auto sig = signer.Sign(*json);
  if (!sig) return std::unexpected(sig.error());
  SigningFields sf{ssh::Fingerprint(signer.PublicKey), sig->Format, ssh::Base64Encode(sig->Blob),
                   signable.GetNonce()};
  signable.SetSigningFields(sf);
  writer.WritePart(kJSONType, EncodeSigningFields(sf));
  return writer;
}

Result<MultipartWriter> CreateMultipartRequestWithNewKey(ChangeKeyRequest& request, std::string* w,
                                                         const ssh::Signer& old_signer,
                                                         const ssh::Signer& signer) {
  auto writer = CreateMultipartRequest(request, w, old_signer);
  if (!writer) return std::unexpected(writer.error());
  // SignFields encodes the JSON again. Because the encoding is deterministic, these are the same
  // bytes as the first part.
  auto sig = request.SignFields(signer);
  if (!sig) return std::unexpected(sig.error());
  request.VerifyNewKey =
      SigningFields{"", sig->Format, ssh::Base64Encode(sig->Blob), request.GetNonce()};
  writer->WritePart(kJSONType, EncodeSigningFields(request.VerifyNewKey));
  return writer;
}

}  // namespace vintu::requests
