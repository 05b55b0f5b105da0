#include "server/signature_check.h"

#include "libs/ssh/public_key.h"

namespace vintu::server {

Result<> CheckSignature(std::string_view public_key_blob, std::string_view signed_bytes,
                        const requests::SigningFields& signing) {
  auto key = libs::ssh::ParsePublicKey(public_key_blob);
  if (!key) return std::unexpected(key.error());
  return requests::VerifySignature(signed_bytes, signing, *key);
}

}  // namespace vintu::server
