// Signed account-server requests made with the client's own signing code,
// for tests of the server: multipart bodies of the POST requests and signed
// calendar queries, with the nonces the test chooses (FreshNonce for one the
// server accepts now).
#pragma once

#include <string>

#include "signing/ssh/signer.h"
#include "signing/requests/requests.h"

namespace vintu::testutil {

// A request body and the Content-Type header that names its boundary.
struct SignedBody {
  std::string ContentType;
  std::string Body;
};

// A new version-7 nonce of the current time.
std::string FreshNonce();

// The signer of a new unprotected key made by ssh-keygen in `dir`;
// `type` is "ed25519", "ecdsa" or "rsa". Fails the test when that fails.
libs::ssh::Signer NewSigner(const std::string& dir, const std::string& name,
                            const std::string& type);

// POST /register for `email` and `key`'s public key, signed by `key`; `nonce`
// fills the JSON part and the signing fields, as the client does.
SignedBody RegisterBody(const libs::ssh::Signer& key, const std::string& email,
                        const std::string& nonce);
// POST /update from `current_email` to `new_email`, signed by `key`.
SignedBody UpdateBody(const libs::ssh::Signer& key, const std::string& current_email,
                      const std::string& new_email, const std::string& nonce);
// POST /change_key of `email` from `key` to `new_key`; `nonce` fills the JSON
// part and the signing fields, as the client does.
SignedBody ChangeKeyBody(const std::string& email, const libs::ssh::Signer& key,
                         const libs::ssh::Signer& new_key, const std::string& nonce);

// The signed query of a GET request with `nonce`, as its signing fields.
requests::SigningFields SignedQuery(const libs::ssh::Signer& key, const std::string& nonce);
// The same in URL query form, as the client sends it.
std::string SignedQueryString(const libs::ssh::Signer& key, const std::string& nonce);

}  // namespace vintu::testutil
