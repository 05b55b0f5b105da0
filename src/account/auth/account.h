// The account workflows behind register, change email and change key: the
// prompts, the signed request, the check of the server's status and the
// update of the Security table of config.toml. The server client and the
// terminal are passed in.
#pragma once

#include <string>
#include <vector>

#include "account/client/client.h"
#include "config/config.h"
#include "account/auth/fatal.h"
#include "account/auth/terminal.h"

namespace vintu::interactions::auth {

// Each returns the command's exit status: 0 when the server accepted the
// change and config.toml records it, 1 after any other ending it prints.
// Nothing is written to config.toml unless the server answered with the
// expected status. Response bodies are printed with their control
// characters (other than line feed and tab) escaped.

// Each workflow reads the [Security] settings of `settings` and saves
// `settings` with its changed [Security] to config.toml.

// Registers the key file's public key with the configured e-mail address
// (asked for when none is configured) and, on status 201, records the
// address, the key's fingerprint and the key file's path. Always signs with
// the key file. Fatal: "Error looking for SSH keys.", "Could not get user
// input.", "Error reading user input.", "Could not read private key.",
// "Could not read user input.", "Registration request failed. Nothing
// saved.", "Failed to save new config.".
OrFatal<int> RegisterAccount(const config::Config& settings,
                             const clients::VintuServerClient& server, const Terminal& term);

// Replaces the configured address by args[0] on the server and, on status
// 200, in config.toml. Signs through the agent, else with the key file.
// Fatal: "Cannot find ssh keys.", "Could not read response." and those of
// FindSignerWithoutAgent.
OrFatal<int> ChangeEmail(const std::vector<std::string>& args, const config::Config& settings,
                         const clients::VintuServerClient& server, const Terminal& term);

// Replaces the registered key by one read from a path the user types and,
// on status 200, records its fingerprint and path. Fatal: "You are not
// registered.", "Cannot find current ssh keys.", "Could not find new key
// pair.", "Could not read response." and those of FindSignerWithoutAgent.
OrFatal<int> ChangeKey(const config::Config& settings, const clients::VintuServerClient& server,
                       const Terminal& term);

// `body` with every control character except line feed and tab, and DEL,
// written as \xNN, so that a server's answer cannot drive the terminal.
std::string PrintableBody(std::string_view body);

}  // namespace vintu::interactions::auth
