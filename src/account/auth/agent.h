// The user's SSH agent: connecting through $SSH_AUTH_SOCK and finding the
// registered key among the agent's keys.
#pragma once

#include <string>
#include <string_view>

#include "signing/ssh/agent.h"
#include "types/error.h"

namespace vintu::libs::auth {

// A connection to the agent at $SSH_AUTH_SOCK (unset: an empty path, which
// fails). Errors: those of ssh::Agent::Connect.
Result<ssh::Agent> SSHAgentConnect();

// The first of the agent's keys whose "SHA256:" fingerprint equals
// `fingerprint` byte for byte. Keys of types this program cannot use are
// passed over, as they cannot match a key it registered. Errors: the
// listing's; "no key found".
Result<ssh::AgentKey> FindSSHKey(ssh::Agent& agent, std::string_view fingerprint);

struct AgentAndKey {
  ssh::Agent Agent;
  ssh::AgentKey Key;
};

// Connects and finds the key whose fingerprint is `fingerprint` (the
// configured public_key_fingerprint). Errors: the connection's; "public key
// fingerprint not set in config.toml" when it is empty; those of FindSSHKey.
Result<AgentAndKey> ConnectAndFindKey(const std::string& fingerprint);

}  // namespace vintu::libs::auth
