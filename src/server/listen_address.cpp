/*
 * Parses "host:port" by splitting at the last colon, removing one pair of brackets from an IPv6
 * host and reading the port as whole decimal digits in 0..65535; every failure gives the same
 * kMalformed error.
 */
#include "server/listen_address.h"

#include <charconv>

#include <fmt/format.h>

namespace vintu::server {

Result<ListenAddress> ParseListenAddress(std::string_view text) {
  auto invalid = std::unexpected(
      Error{ErrorCode::kMalformed, fmt::format("invalid listen address \"{}\"", text)});
  // Using the last colon, "[::1]:8443" splits into "[::1]" and "8443".
  size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return invalid;
  std::string_view host = text.substr(0, colon);
  std::string_view port = text.substr(colon + 1);
  if (host.starts_with('[') && host.ends_with(']') && host.size() > 2) {
    host = host.substr(1, host.size() - 2);
  } else if (host.find_first_of(":[]") != std::string_view::npos) {
    // Reached for unbracketed colons, as in "::1:8443", or for leftover brackets, as in "[]:1".
    return invalid;
  }
  int number = -1;
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
  if (host.empty() || port.empty() || ec != std::errc() || end != port.data() + port.size() ||
      number < 0 || number > 65535) {
    return invalid;
  }
  return ListenAddress{std::string(host), number};
}

}  // namespace vintu::server
