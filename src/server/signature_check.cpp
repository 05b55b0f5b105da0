#include "server/signature_check.h"

#include <openssl/sha.h>

#include "server/base64.h"

namespace vintu::server {

Result<> CheckSignature(std::string_view /*public_key_blob*/, std::string_view /*signed_bytes*/,
                        std::string_view /*signature_type*/,
                        std::string_view /*signature_base64*/) {
  return Fail("signature verification not available");
}

std::string PublicKeyFingerprint(std::string_view public_key_blob) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(public_key_blob.data()), public_key_blob.size(),
         digest);
  std::string encoded =
      EncodeBase64(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
  while (!encoded.empty() && encoded.back() == '=') encoded.pop_back();
  return "SHA256:" + encoded;
}

}  // namespace vintu::server
