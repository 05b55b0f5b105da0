// The address the server listens on, given as "host:port".
#pragma once

#include <string>
#include <string_view>

#include "types/error.h"

namespace vintu::server {

struct ListenAddress {
  std::string Host;  // an IP address or host name, without IPv6 brackets
  int Port = 0;      // 0: any free port
};

// Parses "127.0.0.1:8443", "localhost:0" or "[::1]:8443". A missing host or
// port, or a port outside 0..65535: kMalformed "invalid listen address \"...\"".
Result<ListenAddress> ParseListenAddress(std::string_view text);

}  // namespace vintu::server
