/*
 * Finds the default SSH public key under $HOME/.ssh, and derives private key paths and defaulted
 * answers.
 */
#include "account/auth/key_locations.h"

#include <sys/stat.h>

#include <cstdlib>

#include <fmt/format.h>

namespace vintu::interactions::auth {

const std::vector<std::string>& DefaultSSHKeyLocations() {
  static const std::vector<std::string> locations = {"id_rsa", "id_ecdsa", "id_ecdsa_sk",
                                                     "id_ed25519", "id_ed25519_sk"};
  return locations;
}

Result<std::string> TestKeyLocations(const std::vector<std::string>& locations) {
  const char* home = std::getenv("HOME");
  // An empty $HOME is refused like an unset one, so no search path starts at the root.
  if (home == nullptr || *home == '\0') return Fail("$HOME is not defined");
  for (const std::string& name : locations) {
    std::string path = fmt::format("{}/.ssh/{}.pub", home, name);
    struct stat info {};
    // stat accepts any existing entry, even a directory, and the first name in list order wins.
    if (stat(path.c_str(), &info) == 0) return path;
  }
  return std::unexpected(NotFound(kNoKeysFound));
}

std::string InferPrivKeyLocation(std::string_view location) {
  if (location.ends_with(".pub")) location.remove_suffix(4);
  return std::string(location);
}

std::string InputOrDefault(std::string_view input, std::string_view default_val) {
  return std::string(input.empty() ? default_val : input);
}

}  // namespace vintu::interactions::auth
