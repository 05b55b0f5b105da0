/*
 * Wraps OpenSSL's block base64 routines with strict input checks and exact output sizing. Decoding
 * rejects any length not a multiple of 4 and any character outside the standard alphabet, except
 * for at most two trailing "=". It then trims the padding bytes that EVP_DecodeBlock keeps in its
 * output.
 */
#include "server/base64.h"

#include <openssl/evp.h>

namespace vintu::server {
namespace {

bool IsAlphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

}  // namespace

Result<std::string> DecodeBase64(std::string_view text) {
  auto invalid = std::unexpected(Error{ErrorCode::kMalformed, "invalid base64"});
  if (text.size() % 4 != 0) return invalid;
  size_t padding = 0;
  if (text.ends_with("==")) {
    padding = 2;
  } else if (text.ends_with("=")) {
    padding = 1;
  }
  // Every "=" except the trailing padding is rejected here, so "Zg=a" and "Zm=vYg==" fail.
  for (size_t i = 0; i + padding < text.size(); ++i) {
    if (!IsAlphabet(text[i])) return invalid;
  }
  std::string out(text.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  if (n < 0) return invalid;
  // EVP_DecodeBlock counts 3 bytes for each 4 characters, padding included: "Zm9vYg==" gives 6,
  // minus 2 padding is 4 bytes.
  out.resize(static_cast<size_t>(n) - padding);
  return out;
}

std::string EncodeBase64(std::string_view bytes) {
  // The extra byte holds the NUL that EVP_EncodeBlock writes; 4 input bytes reserve 9, and n is 8.
  std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace vintu::server
