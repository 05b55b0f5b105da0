#include "server/request_parts.h"

#include <array>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

namespace vintu::server {
namespace {

std::unexpected<Error> Malformed(std::string text) {
  return std::unexpected(Error{ErrorCode::kMalformed, std::move(text)});
}

// The string values of `keys` in the JSON object `json`, in order.
template <size_t N>
Result<std::array<std::string, N>> StringFields(std::string_view json,
                                                const std::array<const char*, N>& keys) {
  nlohmann::json doc = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) return Malformed("request part is not a JSON object");
  std::array<std::string, N> values;
  for (size_t i = 0; i < N; ++i) {
    auto it = doc.find(keys[i]);
    if (it == doc.end() || !it->is_string()) {
      return Malformed(std::string("request part lacks the string \"") + keys[i] + "\"");
    }
    values[i] = it->template get<std::string>();
  }
  return values;
}

}  // namespace

Result<SigningPart> ParseSigningPart(std::string_view json) {
  auto v = StringFields<4>(json, {"fingerprint", "signature_type", "signature", "nonce"});
  if (!v) return std::unexpected(v.error());
  return SigningPart{(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
}

Result<RegisterPart> ParseRegisterPart(std::string_view json) {
  auto v = StringFields<3>(json, {"email", "public_key", "nonce"});
  if (!v) return std::unexpected(v.error());
  return RegisterPart{(*v)[0], (*v)[1], (*v)[2]};
}

Result<UpdatePart> ParseUpdatePart(std::string_view json) {
  auto v = StringFields<3>(json, {"current_email", "new_email", "nonce"});
  if (!v) return std::unexpected(v.error());
  return UpdatePart{(*v)[0], (*v)[1], (*v)[2]};
}

Result<ChangeKeyPart> ParseChangeKeyPart(std::string_view json) {
  auto v = StringFields<2>(json, {"current_email", "new_public_key"});
  if (!v) return std::unexpected(v.error());
  return ChangeKeyPart{(*v)[0], (*v)[1]};
}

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


Result<SignedQuery> ParseSignedQuery(const std::multimap<std::string, std::string>& params) {
  std::array<std::string, 4> values;
  const std::array<const char*, 4> names = {"nonce", "fingerprint", "signature", "signatureType"};
  for (size_t i = 0; i < names.size(); ++i) {
    auto [first, last] = params.equal_range(names[i]);
    if (first == last || std::next(first) != last || first->second.empty()) {
      return Malformed(std::string("query needs exactly one non-empty \"") + names[i] + "\"");
    }
    values[i] = first->second;
  }
  return SignedQuery{values[0], values[1], values[2], values[3]};
}

}  // namespace vintu::server
