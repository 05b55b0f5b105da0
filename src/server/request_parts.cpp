/*
 * Validates the values that signed requests carry, and reads the signed query of GET requests.
 * CheckEmail splits the address at its first "@" and passes each side to a helper that checks byte
 * classes and the dot-separated pieces. CheckNonce reads the time inside a version-7 UUID and
 * compares it with a window around the server clock. ParseSignedQuery takes four named parameters
 * out of a multimap and refuses any that is missing, repeated or empty.
 */
#include "server/request_parts.h"

#include <array>
#include <iterator>
#include <string>

#include <fmt/format.h>

#include "wire/request_text.h"
#include "types/uuid.h"

namespace vintu::server {
namespace {

using wire::Malformed;

bool IsAsciiAlnum(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A byte of an atom of the local part: atext, or part of a non-ASCII character.
bool IsAtomByte(unsigned char c) {
  // Every byte of 0x80 or above passes, so each byte of a multi-byte UTF-8 character counts as an
  // atom byte; whether the UTF-8 itself is valid is left to the caller.
  return IsAsciiAlnum(c) || c >= 0x80 ||
         std::string_view("!#$%&'*+-/=?^_`{|}~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool ValidLocalPart(std::string_view local) {
  // Refusing a leading dot here also keeps local[i - 1] below in range, because a dot can then
  // never sit at index 0.
  if (local.empty() || local.size() > 64 || local.front() == '.' || local.back() == '.') return false;
  for (size_t i = 0; i < local.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(local[i]);
    if (c == '.') {
      // Two dots in a row would leave an empty atom between them.
      if (local[i - 1] == '.') return false;
    } else if (!IsAtomByte(c)) {
      return false;
    }
  }
  return true;
}

bool ValidDomain(std::string_view domain) {
  if (domain.empty()) return false;
  size_t start = 0;
  for (;;) {
    size_t end = domain.find('.', start);
    // When no dot is left, npos as the length takes the rest of the string; for "b.c" the labels
    // are "b" (start 0, end 1), then "c" (start 2, end npos).
    std::string_view label = domain.substr(start, end == std::string_view::npos ? end : end - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (unsigned char c : label) {
      // Non-ASCII bytes pass, so a UTF-8 label is accepted, while an ASCII byte such as "_" that
      // is neither alphanumeric nor a hyphen fails.
      if (!IsAsciiAlnum(c) && c != '-' && c < 0x80) return false;
    }
    // A trailing dot leaves an empty last label, which the check above refuses before this line is
    // reached.
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

}  // namespace

Result<> CheckEmail(std::string_view email) {
  auto invalid = Malformed("invalid e-mail address");
  if (email.size() > 254) return invalid;
  // The split is at the first "@", so in "a@b@c" the domain is "b@c", and its "@" fails the label
  // check.
  size_t at = email.find('@');
  if (at == std::string_view::npos) return invalid;
  if (!ValidLocalPart(email.substr(0, at)) || !ValidDomain(email.substr(at + 1))) return invalid;
  return {};
}

Result<> CheckNonce(std::string_view nonce, std::time_t now, std::chrono::seconds max_age) {
  if (nonce.empty()) return Malformed("missing nonce");
  auto made = UuidV7Time(nonce);
  if (!made) return Malformed("invalid nonce");
  const UnixMillis at{std::chrono::seconds(now)};
  // Both bounds are inclusive; with max_age of one day, a nonce made exactly one day before now
  // passes, and one made a second earlier is refused.
  if (*made < at - max_age) return std::unexpected(Error{ErrorCode::kNonceUsed, "nonce expired"});
  if (*made > at + kClockSkew) {
    return std::unexpected(Error{ErrorCode::kNonceUsed, "nonce is from the future"});
  }
  return {};
}

Result<requests::SigningFields> ParseSignedQuery(
    const std::multimap<std::string, std::string>& params) {
  std::array<std::string, 4> values;
  const std::array<const char*, 4> names = {"nonce", "fingerprint", "signature", "signatureType"};
  for (size_t i = 0; i < names.size(); ++i) {
    auto [first, last] = params.equal_range(names[i]);
    // The range is empty when the name is absent, and holds a second element when the name is
    // repeated; names are checked in array order, so the error names the first one that fails.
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
