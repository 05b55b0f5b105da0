// The parts of private key reading shared by private_key.cpp and
// openssh_key.cpp: their common errors and the openssh-key-v1 container.
#pragma once

#include <string_view>

#include "signing/ssh/openssl_internal.h"
#include "types/error.h"

namespace vintu::libs::ssh {

inline Error invalidKey() { return Error{ErrorCode::kOther, "ssh: invalid private key"}; }
inline Error incorrectPassphrase() { return Error{ErrorCode::kOther, "ssh: incorrect passphrase"}; }

// The key in the base64 body of an "OPENSSH PRIVATE KEY" block, decrypted
// with `passphrase` when it is protected; sets `*is_protected`. With
// `inspect_only` it stops once that is known and returns a null key. Errors
// as for ParsePrivateKey.
Result<PkeyHandle> openSSHKey(std::string_view body, std::string_view passphrase,
                              bool* is_protected, bool inspect_only);

}  // namespace vintu::libs::ssh
