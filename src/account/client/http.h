// One HTTPS exchange on libcurl, with the whole response read into memory.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "account/client/client.h"
#include "types/error.h"

namespace vintu::clients {

struct HTTPRequest {
  std::string Method;  // "GET" or "POST"
  std::string URL;
  std::vector<std::string> Headers;  // "Name: value"
  std::string Body;                  // sent for POST
  std::chrono::milliseconds Timeout{30000};
  std::size_t MaxBody = 4 << 20;
};

// Sends `request` as described for NewVintuServerClient and returns the
// final response (after redirects). Errors as described there.
Result<Response> Send(const HTTPRequest& request);

}  // namespace vintu::clients
