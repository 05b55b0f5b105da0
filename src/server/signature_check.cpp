#include "server/signature_check.h"

#include "libs/ssh/public_key.h"
#include "requests/requests.h"

namespace vintu::server {

Result<> CheckSignature(std::string_view public_key_blob, std::string_view signed_bytes,
                        std::string_view signature_type, std::string_view signature_base64) {
  auto key = libs::ssh::ParsePublicKey(public_key_blob);
  if (!key) return std::unexpected(key.error());
  requests::SigningFields fields;
  fields.SignatureType = std::string(signature_type);
  fields.Signature = std::string(signature_base64);
  return requests::VerifySignature(signed_bytes, fields, *key);
}

std::string PublicKeyFingerprint(std::string_view public_key_blob) {
  return libs::ssh::Fingerprint(public_key_blob);
}

}  // namespace vintu::server
