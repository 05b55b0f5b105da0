/*
 * Turns a peer's JSON text back into request records. stringFields parses the text once and
 * requires an object, then reads each listed key as a string in the order given. Each public
 * decoder names its keys and copies the resulting array into its record's fields by position.
 */
#include "signing/requests/json_decoding.h"

#include <array>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace vintu::requests {
namespace {

std::unexpected<Error> Malformed(std::string text) {
  return std::unexpected(Error{ErrorCode::kMalformed, std::move(text)});
}

// The string values of `keys` in the JSON object `json`, in order.
template <size_t N>
Result<std::array<std::string, N>> stringFields(std::string_view json,
                                                const std::array<const char*, N>& keys) {
  // With exceptions off, a parse failure yields a discarded value instead of throwing, and the
  // next check turns that into kMalformed.
  nlohmann::json doc = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) return Malformed("request part is not a JSON object");
  std::array<std::string, N> values;
  for (size_t i = 0; i < N; ++i) {
    auto it = doc.find(keys[i]);
    // The first key in `keys` order that is missing or not a string is the one reported. Matching
    // is case-sensitive, so "Email" does not satisfy "email".
    if (it == doc.end() || !it->is_string()) {
      return Malformed(fmt::format("request part lacks the string \"{}\"", keys[i]));
    }
    values[i] = it->template get<std::string>();
  }
  return values;
}

}  // namespace

Result<SigningFields> DecodeSigningFields(std::string_view json) {
  // This key order must follow the SigningFields member order, because the array is unpacked by
  // index.
  auto v = stringFields<4>(json, {"fingerprint", "signature_type", "signature", "nonce"});
  if (!v) return std::unexpected(v.error());
  return SigningFields{(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
}

Result<RegisterRequestJSON> DecodeRegisterRequestJSON(std::string_view json) {
  auto v = stringFields<3>(json, {"email", "public_key", "nonce"});
  if (!v) return std::unexpected(v.error());
  return RegisterRequestJSON{(*v)[0], (*v)[1], (*v)[2]};
}

Result<UpdateRequestJSON> DecodeUpdateRequestJSON(std::string_view json) {
  auto v = stringFields<3>(json, {"current_email", "new_email", "nonce"});
  if (!v) return std::unexpected(v.error());
  return UpdateRequestJSON{(*v)[0], (*v)[1], (*v)[2]};
}

Result<ChangeKeyRequestJSON> DecodeChangeKeyRequestJSON(std::string_view json) {
  auto v = stringFields<3>(json, {"current_email", "new_public_key", "nonce"});
  if (!v) return std::unexpected(v.error());
  return ChangeKeyRequestJSON{(*v)[0], (*v)[1], (*v)[2]};
}

}  // namespace vintu::requests
