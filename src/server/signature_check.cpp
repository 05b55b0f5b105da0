/*
 * Server-side signature handling. CheckSignature parses the SSH public-key blob and passes the
 * signed bytes, the signing fields and the key to requests::VerifySignature. SignatureDigest
 * hashes a signature's type and decoded blob into a hex SHA-256 string.
 */
#include "server/signature_check.h"

#include <openssl/evp.h>

#include <fmt/format.h>

#include "signing/ssh/base64.h"
#include "signing/ssh/public_key.h"

namespace vintu::server {

Result<> CheckSignature(std::string_view public_key_blob, std::string_view signed_bytes,
                        const requests::SigningFields& signing) {
  auto key = libs::ssh::ParsePublicKey(public_key_blob);
  // An unparsable key is refused with the parser's own error, before any verification is tried.
  if (!key) return std::unexpected(key.error());
  return requests::VerifySignature(signed_bytes, signing, *key);
}

std::string SignatureDigest(const requests::SigningFields& signing) {
  std::string text = signing.SignatureType;
  // The NUL separator keeps the boundary between type and blob fixed, so no other type and blob
  // can join to the same text.
  text.push_back('\0');
  auto blob = libs::ssh::Base64Decode(signing.Signature);
  // Hashing the decoded blob means two different base64 spellings of the same bytes give the same
  // digest.
  text += blob ? *blob : signing.Signature;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(text.data(), text.size(), digest, &len, EVP_sha256(), nullptr);
  std::string hex;
  // Two hex digits per byte; SHA-256 has 32 bytes, so the result is 64 characters long.
  for (unsigned int i = 0; i < len; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

}  // namespace vintu::server
