// Where the user's key pair is looked for: the default key names in
// ~/.ssh, and the private key path that goes with a public one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "types/error.h"

namespace vintu::interactions::auth {

// "id_rsa", "id_ecdsa", "id_ecdsa_sk", "id_ed25519", "id_ed25519_sk", in this order.
const std::vector<std::string>& DefaultSSHKeyLocations();

inline constexpr char kNoKeysFound[] = "no keys found";

// The first path $HOME/.ssh/<name>.pub, over `locations` in order, at which
// a file system entry exists. Errors: "$HOME is not defined"; kNoKeysFound
// (NotFound).
Result<std::string> TestKeyLocations(const std::vector<std::string>& locations);

// `location` without a trailing ".pub"; other paths unchanged.
std::string InferPrivKeyLocation(std::string_view location);

// `input` unless it is empty, else `default_val`.
std::string InputOrDefault(std::string_view input, std::string_view default_val);

}  // namespace vintu::interactions::auth
