#include "server/request_parts.h"

#include <array>
#include <iterator>
#include <string>

#include <fmt/format.h>

namespace vintu::server {
namespace {

std::unexpected<Error> Malformed(std::string text) {
  return std::unexpected(Error{ErrorCode::kMalformed, std::move(text)});
}

}  // namespace

Result<> CheckEmail(std::string_view email) {
  auto invalid = Malformed("invalid e-mail address");
  if (email.empty() || email.size() > 254 || email.front() == '.') return invalid;
  for (unsigned char c : email) {
    if (c <= ' ' || c == 0x7f || c == '/' || c == '\\') return invalid;
  }
  size_t at = email.find('@');
  if (at == std::string_view::npos || at == 0 || at + 1 == email.size()) return invalid;
  return {};
}

Result<> CheckNonce(std::string_view nonce) {
  if (nonce.empty()) return Malformed("missing nonce");
  if (nonce.size() > kMaxNonceBytes) return Malformed("invalid nonce");
  for (unsigned char c : nonce) {
    if (c <= ' ' || c > '~') return Malformed("invalid nonce");
  }
  return {};
}

Result<requests::SigningFields> ParseSignedQuery(
    const std::multimap<std::string, std::string>& params) {
  std::array<std::string, 4> values;
  const std::array<const char*, 4> names = {"nonce", "fingerprint", "signature", "signatureType"};
  for (size_t i = 0; i < names.size(); ++i) {
    auto [first, last] = params.equal_range(names[i]);
    if (first == last || std::next(first) != last || first->second.empty()) {
      return Malformed(fmt::format("query needs exactly one non-empty \"{}\"", names[i]));
    }
    values[i] = first->second;
  }
  requests::SigningFields query;
  query.Nonce = values[0];
  query.Fingerprint = values[1];
  query.Signature = values[2];
  query.SignatureType = values[3];
  return query;
}

}  // namespace vintu::server
