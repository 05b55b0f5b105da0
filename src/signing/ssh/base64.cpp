/*
 * Encodes and decodes standard base64 with OpenSSL's block functions. Decoding first validates the
 * text with checkedLength, which also yields the exact decoded length. That length is needed
 * because EVP_DecodeBlock writes zero bytes for the padding, and its output must be trimmed.
 */
#include "signing/ssh/base64.h"

#include <openssl/evp.h>

#include <fmt/format.h>

namespace vintu::libs::ssh {
namespace {

bool IsAlphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// Checks `text` and returns how many bytes it decodes to; -1 and the offset
// of the first bad byte in `*bad` when it is not padded standard base64.
long long checkedLength(std::string_view text, size_t* bad) {
  size_t padding = 0;
  // At most two trailing '=' count as padding; any other '=' then fails the alphabet check, as
  // "Z===" does at offset 1.
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') {
    ++padding;
  }
  for (size_t i = 0; i < text.size() - padding; ++i) {
    if (!IsAlphabet(text[i])) {
      *bad = i;
      return -1;
    }
  }
  // A wrong length is reported at the end of the text, e.g. offset 7 for "Zm9vYg=".
  if (text.size() % 4 != 0) {
    *bad = text.size();
    return -1;
  }
  // Example: "Zm9vYg==" has 8 bytes and 2 of padding, so 8 / 4 * 3 - 2 = 4 decoded bytes.
  return static_cast<long long>(text.size() / 4 * 3 - padding);
}

// Decodes checked text into `out`, which has room for text.size() / 4 * 3 bytes.
void decodeChecked(std::string_view text, unsigned char* out) {
  if (text.empty()) return;
  EVP_DecodeBlock(out, reinterpret_cast<const unsigned char*>(text.data()),
                  static_cast<int>(text.size()));
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  // Four characters per started group of three bytes, plus one for the NUL that EVP_EncodeBlock
  // writes; the resize drops it.
  std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string Base64EncodeRaw(std::string_view bytes) {
  std::string out = Base64Encode(bytes);
  while (!out.empty() && out.back() == '=') out.pop_back();
  return out;
}

Result<std::string> Base64Decode(std::string_view text) {
  size_t bad = 0;
  long long n = checkedLength(text, &bad);
  if (n < 0) return Fail(fmt::format("illegal base64 data at input byte {}", bad));
  std::string out(text.size() / 4 * 3, '\0');
  decodeChecked(text, reinterpret_cast<unsigned char*>(out.data()));
  // Drops the zero bytes that EVP_DecodeBlock produced for the padding.
  out.resize(static_cast<size_t>(n));
  return out;
}

Result<SecretBytes> Base64DecodeSecret(std::string_view text) {
  size_t bad = 0;
  long long n = checkedLength(text, &bad);
  if (n < 0) return Fail(fmt::format("illegal base64 data at input byte {}", bad));
  SecretBytes out(text.size() / 4 * 3);
  decodeChecked(text, out.data());
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace vintu::libs::ssh
