/*
 * Implements the shared encoding and signature checks of the request records. Each record's
 * GetFieldsJSON encodes its JSON part with EncodeJSONObject in a fixed key order. SignFields and
 * VerifyFields work on those freshly encoded bytes. VerifySignature decodes the base64 signature
 * before passing it, with its format, to ssh::Verify.
 */
#include "signing/requests/requests.h"

#include "signing/ssh/base64.h"
#include "signing/requests/json_encoding.h"

namespace vintu::requests {

namespace ssh = libs::ssh;

std::string EncodeSigningFields(const SigningFields& sf) {
  // This key order fixes the bytes that get sent, while DecodeSigningFields reads the keys by
  // name.
  return EncodeJSONObject({{"fingerprint", sf.Fingerprint},
                           {"signature_type", sf.SignatureType},
                           {"signature", sf.Signature},
                           {"nonce", sf.Nonce}});
}

Result<> VerifySignature(std::string_view signed_bytes, const SigningFields& sf,
                         const ssh::PublicKey& key) {
  auto blob = ssh::Base64Decode(sf.Signature);
  // A signature that is not valid base64 fails here, before any key is consulted.
  if (!blob) return std::unexpected(blob.error());
  return ssh::Verify(key, signed_bytes, ssh::Signature{sf.SignatureType, *blob});
}

Result<ssh::Signature> Signable::SignFields(const ssh::Signer& signer) const {
  auto json = GetFieldsJSON();
  if (!json) return std::unexpected(json.error());
  return signer.Sign(*json);
}

Result<> Signable::VerifyFields(const ssh::PublicKey& key) const {
  auto json = GetFieldsJSON();
  if (!json) return std::unexpected(json.error());
  // The bytes are encoded again rather than stored, so any change to the record after signing
  // makes this fail.
  return VerifySignature(*json, GetSigningFields(), key);
}

Result<std::string> RegisterRequest::GetFieldsJSON() const {
  return EncodeJSONObject(
      {{"email", JSON.Email}, {"public_key", JSON.PublicKey}, {"nonce", JSON.Nonce}});
}

Result<std::string> UpdateRequest::GetFieldsJSON() const {
  return EncodeJSONObject(
      {{"current_email", JSON.CurrentEmail}, {"new_email", JSON.NewEmail}, {"nonce", JSON.Nonce}});
}

Result<std::string> ChangeKeyRequest::GetFieldsJSON() const {
  // The Email member is written under the key current_email, not email.
  return EncodeJSONObject({{"current_email", JSON.Email},
                           {"new_public_key", JSON.NewPublicKey},
                           {"nonce", JSON.Nonce}});
}

}  // namespace vintu::requests
