// A signer: a public key and a way to sign bytes with its private half, held
// in this process (a key file) or by an SSH agent.
#pragma once

#include <functional>
#include <string_view>

#include "signing/ssh/public_key.h"
#include "types/error.h"

namespace vintu::libs::ssh {

struct Signer {
  ssh::PublicKey PublicKey;
  // Signs `data` with the key's default algorithm: ssh-ed25519, ssh-rsa
  // (PKCS #1 v1.5 with SHA-1) or ECDSA with the curve's digest.
  std::function<Result<Signature>(std::string_view data)> Sign;
};

}  // namespace vintu::libs::ssh
