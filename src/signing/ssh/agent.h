// A client of the SSH agent protocol over a stream socket: listing the
// agent's keys and asking it to sign.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "signing/ssh/public_key.h"
#include "types/error.h"

namespace vintu::libs::ssh {

// One key the agent holds, as it lists it.
struct AgentKey {
  std::string Format;  // the key type named in the blob, "ssh-ed25519"
  std::string Blob;    // the public key's wire-format blob
  std::string Comment;
};

class Agent {
 public:
  // Connects to the agent listening on the Unix-domain socket `path`.
  // Errors: "dial unix: missing address" for an empty path, "dial unix
  // <path>: <reason>" otherwise.
  static Result<Agent> Connect(std::string_view path);

  // Takes ownership of `fd`, a connected stream socket.
  explicit Agent(int fd) : fd_(fd) {}
  Agent(Agent&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Agent& operator=(Agent&&) = delete;
  Agent(const Agent&) = delete;
  ~Agent();

  // The agent's keys in its order. Errors: the agent refuses ("agent:
  // failure"), closes the connection ("agent: connection closed"), or
  // answers something malformed ("agent: malformed reply"; a message
  // announced longer than 256 KiB included); "read agent: <reason>",
  // "write agent: <reason>".
  Result<std::vector<AgentKey>> List();

  // The agent's signature of `data` with the key whose blob is `key_blob`,
  // with signature flags `flags` (0: the key type's default, "ssh-rsa" for
  // RSA). Errors as for List.
  Result<Signature> Sign(std::string_view key_blob, std::string_view data, uint32_t flags = 0);

 private:
  // Sends one request and returns the reply's type byte and payload.
  Result<std::string> roundTrip(const std::string& request);

  int fd_;
};

}  // namespace vintu::libs::ssh
