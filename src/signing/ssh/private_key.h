// Private key files: OpenSSH's own format ("openssh-key-v1", unencrypted or
// with a bcrypt-pbkdf passphrase and an AES cipher) and the PEM formats of
// OpenSSL (PKCS #1 RSA, SEC 1 EC, PKCS #8, plain or encrypted), turned into
// signers. Key types: Ed25519, RSA, ECDSA P-256/384/521.
#pragma once

#include <string_view>

#include "signing/ssh/signer.h"
#include "types/error.h"

namespace vintu::libs::ssh {

// True when the key in `file` needs a passphrase. Looks only at what is
// readable without one. Errors: "ssh: no key found" (no PEM block),
// "ssh: unsupported key type \"T\"" (DSA, security keys, other PEM blocks),
// "ssh: unsupported cipher \"C\"", "ssh: invalid private key" (a damaged
// container).
Result<bool> IsPassphraseProtected(std::string_view file);

// The signer of the key in `file`, decrypted with `passphrase` when the key
// is protected (ignored otherwise). The key lives in this process from then
// on and is wiped when the last copy of the signer goes. Errors: those of
// IsPassphraseProtected; "ssh: incorrect passphrase" (also for an empty one
// on a protected key); "ssh: invalid private key" when the decrypted key is
// damaged or inconsistent.
Result<Signer> ParsePrivateKey(std::string_view file, std::string_view passphrase);

}  // namespace vintu::libs::ssh
