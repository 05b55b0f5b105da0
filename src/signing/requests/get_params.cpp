/*
 * Builds the signed query of GET requests. The nonce and the signer's fingerprint are joined and
 * signed, and the four values are escaped and joined in the order of their names.
 */
#include "signing/requests/get_params.h"

#include <fmt/format.h>

#include "signing/ssh/base64.h"
#include "types/uuid.h"

namespace vintu::requests {

namespace ssh = libs::ssh;

std::string QueryEscape(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '_' || c == '.' || c == '~';
    if (keep) {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      // Every other byte becomes %XX, each byte of a multi-byte character separately. For example,
      // é (C3 A9) gives %C3%A9.
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

std::string SignedQueryBytes(std::string_view nonce, std::string_view fingerprint) {
  return fmt::format("{}{}", nonce, fingerprint);
}

Result<std::string> AuthedGETParamsWithNonce(const ssh::Signer& signer, std::string_view nonce) {
  std::string fingerprint = ssh::Fingerprint(signer.PublicKey);
  // A verifier must rebuild exactly these bytes, nonce first with no separator, or the signature
  // will not match.
  auto sig = signer.Sign(SignedQueryBytes(nonce, fingerprint));
  if (!sig) return std::unexpected(sig.error());
  // The parameters in the order of their names.
  return fmt::format("fingerprint={}&nonce={}&signature={}&signatureType={}",
                     QueryEscape(fingerprint), QueryEscape(nonce),
                     QueryEscape(ssh::Base64Encode(sig->Blob)), QueryEscape(sig->Format));
}

Result<std::string> GeneratedAuthedGETParams(const ssh::Signer& signer) {
  // Every call signs a new UUID from NewUuidV7.
  return AuthedGETParamsWithNonce(signer, NewUuidV7());
}

}  // namespace vintu::requests
