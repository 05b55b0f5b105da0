/*
 * Opens the agent named by $SSH_AUTH_SOCK, lists its keys and returns the first key whose
 * fingerprint matches. ConnectAndFindKey chains both steps and returns the open connection
 * together with the key.
 */
#include "account/auth/agent.h"

#include <cstdlib>


namespace vintu::libs::auth {

Result<ssh::Agent> SSHAgentConnect() {
  const char* path = std::getenv("SSH_AUTH_SOCK");
  return ssh::Agent::Connect(path != nullptr ? path : "");
}

Result<ssh::AgentKey> FindSSHKey(ssh::Agent& agent, std::string_view fingerprint) {
  auto keys = agent.List();
  if (!keys) return std::unexpected(keys.error());
  for (ssh::AgentKey& key : *keys) {
    if (ssh::Fingerprint(key.Blob) == fingerprint) return std::move(key);
  }
  return Fail("no key found");
}

Result<AgentAndKey> ConnectAndFindKey(const std::string& fingerprint) {
  auto agent = SSHAgentConnect();
  if (!agent) return std::unexpected(agent.error());
  // This is checked after connecting, so with no agent the caller sees the connection error even
  // when no fingerprint is set.
  if (fingerprint.empty()) return Fail("public key fingerprint not set in config.toml");
  auto key = FindSSHKey(*agent, fingerprint);
  if (!key) return std::unexpected(key.error());
  return AgentAndKey{std::move(*agent), std::move(*key)};
}

}  // namespace vintu::libs::auth
