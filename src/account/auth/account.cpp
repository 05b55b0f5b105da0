/*
 * Implements the register, change email and change key workflows and the escaping of server
 * bodies. Each workflow gets a signer, sends one request through the passed client, compares its
 * status with the expected one, and only then saves a copy of settings with changed Security
 * fields. Failed input, key lookups and requests become Fatal values; server refusals and declined
 * confirmations print a line and return 1.
 */
#include "account/auth/account.h"

#include <fmt/format.h>

#include "config/config.h"
#include "account/auth/key_locations.h"
#include "account/auth/signers.h"
#include "signing/ssh/base64.h"

namespace vintu::interactions::auth {
namespace {

// RegisterAccount accepts only 201, and ChangeEmail and ChangeKey only 200, so a 200 answer to
// registration still counts as a failure.
constexpr long kCreated = 201;
constexpr long kOK = 200;

}  // namespace

std::string PrintableBody(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  // Iterating as unsigned char leaves bytes of 0x80 and above, such as UTF-8 sequences, unchanged.
  // Each escaped byte grows to four characters: the ESC in an ESC [2J sequence becomes \x1b
  // followed by [2J.
  for (unsigned char c : body) {
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f) {
      out += fmt::format("\\x{:02x}", c);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

OrFatal<int> RegisterAccount(const config::Config& settings,
                             const clients::VintuServerClient& server, const Terminal& term) {
  std::ostream& out = *term.Out;
  std::string default_location;
  // An error IsNoRows accepts, as when no default .pub file exists, only leaves the prompt without
  // a default. Any other error from the search, such as an unset $HOME, is fatal.
  auto found = TestKeyLocations(DefaultSSHKeyLocations());
  if (found) {
    // TestKeyLocations yields the .pub path, and the private key is the same path without that
    // suffix.
    default_location = InferPrivKeyLocation(*found);
  } else if (!IsNoRows(found.error())) {
    return Fatally("Error looking for SSH keys.", found.error());
  }

  std::string email = settings.Security.Email;
  if (email.empty()) {
    auto typed = term.AskForInput("Email: ");
    if (!typed) return Fatally("Could not get user input.", typed.error());
    email = *typed;
  }

  out << "Signing request with private key...\n";
  std::string prompt = default_location.empty()
                           ? std::string("Enter private key location: ")
                           : fmt::format("Enter private key location ({}): ", default_location);
  auto typed_location = term.AskForInput(prompt);
  if (!typed_location) return Fatally("Error reading user input.", typed_location.error());
  // An empty answer takes the default. With no default the location stays empty, and reading the
  // key then fails.
  std::string location = InputOrDefault(*typed_location, default_location);

  auto signer = FindSignerWithoutAgent(location, term, "\nPassword OK. Registering info...");
  if (!signer) return std::unexpected(signer.error());
  if (!*signer) return 1;  // already reported

  auto answer =
      term.AskForInput(fmt::format("Registering keys with email {}, is this OK (y/n)? ", email));
  if (!answer) return Fatally("Error reading user input.", answer.error());
  // Only an exact "y" proceeds; "Y" or "yes" abort without contacting the server.
  if (*answer != "y") {
    out << "Aborting.\n";
    return 1;
  }

  const ssh::Signer& key = **signer;
  auto response = server.Register(email, ssh::Base64Encode(key.PublicKey.Blob), key);
  if (!response) return Fatally("Registration request failed. Nothing saved.", response.error());
  if (response->Status != kCreated) {
    out << fmt::format("Registration failed: {} {}\n", response->Status,
                       PrintableBody(response->Body));
    return 1;
  }

  out << "Registration successful, saving to local config...\n";
  // Working on a copy leaves `settings` unchanged; only the three Security fields are replaced
  // before saving.
  config::Config updated = settings;
  updated.Security.Email = email;
  updated.Security.PublicKeyFingerprint = ssh::Fingerprint(key.PublicKey);
  updated.Security.PrivateKeyLocation = location;
  if (auto saved = config::SaveConfig(updated); !saved) {
    return Fatally("Failed to save new config.", saved.error());
  }
  out << "Config updated! You are registered :)\n";
  return 0;
}

OrFatal<int> ChangeEmail(const std::vector<std::string>& args, const config::Config& settings,
                         const clients::VintuServerClient& server, const Terminal& term) {
  std::ostream& out = *term.Out;
  if (args.empty()) {
    out << "No arguments given.\n";
    return 1;
  }
  const config::Security& security = settings.Security;
  if (security.Email.empty() || security.PrivateKeyLocation.empty()) {
    out << "No security config found.\n";
    return 1;
  }

  // The agent is tried first by the configured fingerprint. When that fails, the notice is printed
  // and the configured key file is read instead, which may ask for a passphrase.
  auto agent_signer = ConnectAndFindSigner(security.PublicKeyFingerprint);
  OrFatal<Result<ssh::Signer>> signer = agent_signer;
  if (!agent_signer) {
    out << "Cannot connect to ssh-agent, manually signing...\n";
    signer = FindSignerWithoutAgent(security.PrivateKeyLocation, term);
  }
  if (!signer) return std::unexpected(signer.error());
  // Unlike in RegisterAccount, an empty signer result here is fatal rather than a status 1 ending.
  if (!*signer) return Fatally("Cannot find ssh keys.", signer->error());

  const std::string& new_email = args.front();
  auto response = server.Update(security.Email, new_email, **signer);
  if (!response) return Fatally("Could not read response.", response.error());
  if (response->Status != kOK) {
    out << fmt::format("Status: {}\n", response->Status)
        << fmt::format("Body: {}\n", PrintableBody(response->Body));
    return 1;
  }

  out << "OK.\n";
  config::Config updated = settings;
  updated.Security.Email = new_email;
  // The server already holds the new address, so a failed save is not fatal. The message, which
  // has no trailing newline, asks the user to retry, and the status is 1.
  if (auto saved = config::SaveConfig(updated); !saved) {
    out << fmt::format("Failed to update from {} -> {} in toml.config, try again.", security.Email,
                       new_email);
    return 1;
  }
  return 0;
}

OrFatal<int> ChangeKey(const config::Config& settings, const clients::VintuServerClient& server,
                       const Terminal& term) {
  std::ostream& out = *term.Out;
  const config::Security& security = settings.Security;
  if (security.Email.empty() || security.PublicKeyFingerprint.empty() ||
      security.PrivateKeyLocation.empty()) {
    return Fatally("You are not registered.");
  }

  auto current = FindSigner(security, term);
  if (!current) return std::unexpected(current.error());
  if (!*current) return Fatally("Cannot find current ssh keys.", current->error());

  auto fresh = AskForPrivateKey(term);
  if (!fresh) return std::unexpected(fresh.error());
  if (!*fresh) return Fatally("Could not find new key pair.", fresh->error());
  const SignerAndPath& new_key = **fresh;

  auto response = server.UpdateKey(security.Email, **current, new_key.Signer);
  if (!response) return Fatally("Could not read response.", response.error());
  if (response->Status != kOK) {
    out << fmt::format("Could not update keys, try again: {} {}\n", response->Status,
                       PrintableBody(response->Body));
    return 1;
  }

  config::Config updated = settings;
  updated.Security.PublicKeyFingerprint = ssh::Fingerprint(new_key.Signer.PublicKey);
  updated.Security.PrivateKeyLocation = new_key.Path;
  int status = 0;
  // The server has already switched keys, so on a failed save the values are printed as a
  // [security] table to paste by hand and status 1 is returned. The closing success line is
  // printed in both cases.
  if (auto saved = config::SaveConfig(updated); !saved) {
    out << "Failed to save new config. You may need to update manually with: \n"
        << "[security]\n\n"
        << fmt::format("email = '{}'\n", security.Email)
        << fmt::format("public_key_fingerprint = '{}'\n", updated.Security.PublicKeyFingerprint)
        << fmt::format("private_key_location = '{}'\n", new_key.Path);
    status = 1;
  } else {
    out << "Config updated!\n";
  }
  out << "OK. Your keys have been changed successfully.\n";
  return status;
}

}  // namespace vintu::interactions::auth
