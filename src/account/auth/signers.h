// Finding the user's signer: through the SSH agent, which holds the unlocked
// registered key, or from a private key file unlocked with a passphrase
// typed on the terminal (three attempts).
#pragma once

#include <string>
#include <string_view>

#include "config/config.h"
#include "account/auth/fatal.h"
#include "account/auth/terminal.h"
#include "signing/ssh/agent.h"
#include "signing/ssh/signer.h"
#include "types/error.h"

namespace vintu::interactions::auth {

namespace ssh = libs::ssh;

// A signer whose signatures `agent` makes with `key` (default signature
// flags). The signer keeps the connection open. Errors: the key's blob is
// not a public key this program can use.
Result<ssh::Signer> AgentSigner(ssh::Agent agent, const ssh::AgentKey& key);

// libs::auth::ConnectAndFindKey(fingerprint), then AgentSigner. Errors: theirs.
Result<ssh::Signer> ConnectAndFindSigner(const std::string& fingerprint);

inline constexpr char kPasswordOK[] = "\nPassword OK...";

// The signer of the private key file at `location`. An unprotected key is
// used as it is. For a protected one, up to three times: ask "Enter
// passphrase: " and try it; on success print the line `ok_line`, after a
// failure print the line "\nBad password." or, the third time, "\nBad
// password. Attempts maxed, aborting." and return the error "max attempts
// used". A key that cannot be parsed (beyond needing a passphrase) is logged
// at error level as "Could not parse private key." and its error returned.
// Fatal: "Could not read private key." (the file cannot be read), "Could not
// read user input." (the passphrase cannot be read). The file's text and
// every passphrase are wiped before returning.
OrFatal<Result<ssh::Signer>> FindSignerWithoutAgent(const std::string& location,
                                                    const Terminal& term,
                                                    std::string_view ok_line = kPasswordOK);

// ConnectAndFindSigner of the configured fingerprint; when that fails for
// any reason, prints the line "Cannot connect to ssh-agent, manually
// signing..." and returns FindSignerWithoutAgent of the configured
// private_key_location.
OrFatal<Result<ssh::Signer>> FindSigner(const config::Security& security, const Terminal& term);

struct SignerAndPath {
  ssh::Signer Signer;
  std::string Path;  // as typed
};

// Asks "Enter new private key location: " and returns
// FindSignerWithoutAgent of the answer with the answer. Errors: the input's,
// and those of FindSignerWithoutAgent.
OrFatal<Result<SignerAndPath>> AskForPrivateKey(const Terminal& term);

}  // namespace vintu::interactions::auth
