/*
 * Runs the workflows against a fake server client that records each call, and a ScriptedTerminal
 * that supplies answers and keeps a transcript. Each test works in a temporary HOME holding real
 * key files made by MakeKey, and in a temporary working directory where config.toml is saved. With
 * SSH_AUTH_SOCK unset, signing always falls back to key files. Tests check the exit status or
 * Fatal message, the transcript, the recorded calls and the Security values read back from
 * config.toml.
 */
#include "account/auth/account.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config.h"
#include "signing/ssh/base64.h"
#include "signing/ssh/public_key.h"
#include "testutil/scoped_chdir.h"
#include "testutil/scoped_env.h"
#include "testutil/scoped_temp_dir.h"
#include "testutil/scripted_terminal.h"
#include "testutil/ssh_tools.h"

namespace vintu::interactions::auth {
namespace {

using testutil::KeygenFingerprint;
using testutil::MakeKey;
using testutil::ReadFile;
using testutil::ScopedChdir;
using testutil::ScopedEnv;
using testutil::ScopedTempDir;
using testutil::ScriptedTerminal;

// One call the fake server received.
struct Call {
  // One of "register", "update" or "change_key".
  std::string op;
  std::vector<std::string> args;          // e-mail addresses and public keys
  std::vector<std::string> fingerprints;  // of the signers passed
};

class AccountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The default key must sit in $HOME/.ssh for DefaultSSHKeyLocations to find it.
    std::filesystem::create_directory(home_.File(".ssh"));
    key_ = MakeKey(home_.File(".ssh"), "id_ed25519", {"-t", "ed25519", "-N", ""});
    // The protected ecdsa key, with passphrase "pw", is kept outside .ssh so it never becomes the
    // default and must be typed.
    locked_ = MakeKey(home_.path(), "locked", {"-t", "ecdsa", "-N", "pw"});
    // Workflows save config.toml in the working directory and Saved reads it from work_, so the
    // chdir must have worked.
    ASSERT_TRUE(cwd_.ok());
  }

  // A server that records each call and answers `status` and `body`, or
  // fails with `error` when it is not empty.
  clients::VintuServerClient Server(long status, const std::string& body = "",
                                    const std::string& error = "") {
    // The answer is copied by value into every operation lambda, so the returned client keeps
    // working after Server returns. The captured `this` lets each call append to calls_.
    auto answer = [status, body, error]() -> Result<clients::Response> {
      // A non-empty error stands for a failed request; the tests find it again as the Fatal's
      // Cause text.
      if (!error.empty()) return Fail(error);
      return clients::Response{status, {}, body};
    };
    clients::VintuServerClient s;
    s.Register = [this, answer](const std::string& email, const std::string& pub,
                                const libs::ssh::Signer& k) {
      calls_.push_back({"register", {email, pub}, {libs::ssh::Fingerprint(k.PublicKey)}});
      return answer();
    };
    s.Update = [this, answer](const std::string& current, const std::string& fresh,
                              const libs::ssh::Signer& k) {
      calls_.push_back({"update", {current, fresh}, {libs::ssh::Fingerprint(k.PublicKey)}});
      return answer();
    };
    s.UpdateKey = [this, answer](const std::string& email, const libs::ssh::Signer& k,
                                 const libs::ssh::Signer& n) {
      // The current signer's fingerprint is recorded first, then the new one's.
      calls_.push_back(
          {"change_key",
           {email},
           {libs::ssh::Fingerprint(k.PublicKey), libs::ssh::Fingerprint(n.PublicKey)}});
      return answer();
    };
    return s;
  }

  // Makes config.toml unwritable, also for root: a directory in its place.
  void BlockConfigFile() {
    std::filesystem::remove(work_.File("config.toml"));
    std::filesystem::create_directory(work_.File("config.toml"));
    // The file keeps the directory non-empty, so it cannot be removed the way an empty directory
    // can.
    testutil::WriteFile(work_.File("config.toml/keep"), "");
  }

  // Registers `security` as a previous run would have: in config.toml and
  // in the settings the next workflow is given.
  void Register(const config::Security& security) {
    // settings_ is what the next workflow reads. The saved file is what Saved compares against
    // when the workflow writes nothing.
    settings_.Security = security;
    ASSERT_TRUE(config::SaveConfig(settings_));
  }

  // Reads the three values by text search rather than TOML parsing. For "email" it finds "email =
  // '", skips 5 + 4 = 9 characters and takes everything up to the next quote. A missing key gives
  // an empty string, so a file without these keys compares equal to config::Security{}.
  config::Security Saved() const {
    std::string text = ReadFile(work_.File("config.toml"));
    config::Security s;
    auto field = [&](const std::string& key) {
      size_t at = text.find(key + " = '");
      if (at == std::string::npos) return std::string();
      at += key.size() + 4;
      return text.substr(at, text.find('\'', at) - at);
    };
    s.PublicKeyFingerprint = field("public_key_fingerprint");
    s.PrivateKeyLocation = field("private_key_location");
    s.Email = field("email");
    return s;
  }

  ScopedTempDir home_;
  ScopedTempDir work_;
  // These members are declared after the directories, so they are built after them and destroyed
  // first. That restores the working directory and environment before the directories are removed.
  ScopedChdir cwd_{work_.path()};
  ScopedEnv home_env_{"HOME", home_.path().c_str()};
  // Without SSH_AUTH_SOCK no agent is reachable, so signing falls back to key files, as the
  // ssh-agent notices in the transcripts show.
  ScopedEnv no_agent_{"SSH_AUTH_SOCK", nullptr};
  config::Config settings_ = config::DefaultConfig();  // the settings the workflows are given
  std::string key_;
  std::string locked_;
  std::vector<Call> calls_;
};

TEST_F(AccountTest, RegisterWithTheDefaultKeySavesTheAccount) {
  // The answers, in order, are the address, an empty location to take the default key, and the
  // confirmation.
  ScriptedTerminal term({"me@example.com", "", "y"});
  auto status = RegisterAccount(settings_, Server(201), term.Terminal());
  ASSERT_TRUE(status);
  EXPECT_EQ(0, *status);
  // Answers are not echoed, so each prompt runs straight into the next output.
  EXPECT_EQ(
      "Email: Signing request with private key...\n"
      "Enter private key location (" +
          key_ +
          "): "
          "Registering keys with email me@example.com, is this OK (y/n)? "
          "Registration successful, saving to local config...\n"
          "Config updated! You are registered :)\n",
      term.Transcript());
  std::string fingerprint = KeygenFingerprint(key_ + ".pub");
  ASSERT_EQ(1u, calls_.size());
  EXPECT_EQ("me@example.com", calls_[0].args[0]);
  std::string pub_line = ReadFile(key_ + ".pub");
  // 12 is the length of "ssh-ed25519 ", so this takes the .pub line's base64 field, which must
  // equal what the server got.
  EXPECT_EQ(pub_line.substr(12, pub_line.find(' ', 12) - 12), calls_[0].args[1]);
  EXPECT_EQ(fingerprint, calls_[0].fingerprints[0]);
  EXPECT_EQ((config::Security{fingerprint, key_, "me@example.com"}), Saved());
  EXPECT_EQ((config::Security{fingerprint, key_, "me@example.com"}), Saved());
}

TEST_F(AccountTest, RegisterUsesTheConfiguredAddressAndATypedProtectedKey) {
  // A configured address skips the Email prompt. Typing locked_ overrides the default, and "bad"
  // is rejected before "pw" succeeds.
  Register({"", "", "set@example.com"});
  ScriptedTerminal term({locked_, "bad", "pw", "y"});
  auto status = RegisterAccount(settings_, Server(201), term.Terminal());
  ASSERT_TRUE(status);
  EXPECT_EQ(0, *status);
  EXPECT_EQ(
      "Signing request with private key...\n"
      "Enter private key location (" +
          key_ +
          "): "
          "Enter passphrase: \nBad password.\n"
          "Enter passphrase: \nPassword OK. Registering info...\n"
          "Registering keys with email set@example.com, is this OK (y/n)? "
          "Registration successful, saving to local config...\n"
          "Config updated! You are registered :)\n",
      term.Transcript());
  EXPECT_EQ((config::Security{KeygenFingerprint(locked_ + ".pub"), locked_, "set@example.com"}),
            Saved());
}

TEST_F(AccountTest, RegisterEndingsThatSaveNothing) {
  struct Case {
    std::string name;
    std::vector<std::string> answers;
    long status;
    std::string body;
    std::string tail;  // the transcript's end
  };
  // Each case ends with status 1: a declined answer other than an exact "y", any status but 201
  // (including 200), or three wrong passphrases. The 409 body shows ESC escaped.
  const Case cases[] = {
      {"declined with Y", {"me@example.com", "", "Y"}, 201, "", "(y/n)? Aborting.\n"},
      {"declined with yes", {"me@example.com", "", "yes"}, 201, "", "(y/n)? Aborting.\n"},
      {"status 200",
       {"me@example.com", "", "y"},
       200,
       "ok",
       "(y/n)? Registration failed: 200 ok\n"},
      {"status 409",
       {"me@example.com", "", "y"},
       409,
       "taken\x1b[2J",
       "(y/n)? Registration failed: 409 taken\\x1b[2J\n"},
      {"three bad passphrases",
       {"me@example.com", locked_, "a", "b", "c"},
       201,
       "",
       "\nBad password. Attempts maxed, aborting.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls_.clear();
    ScriptedTerminal term(c.answers);
    auto status = RegisterAccount(settings_, Server(c.status, c.body), term.Terminal());
    ASSERT_TRUE(status);
    EXPECT_EQ(1, *status);
    EXPECT_TRUE(term.Transcript().ends_with(c.tail)) << term.Transcript();
    // No case writes Security to config.toml.
    EXPECT_EQ(config::Security{}, Saved());
  }
}

TEST_F(AccountTest, RegisterFatalEndings) {
  // Without the .pub file no default is found, so the prompt offers none and the empty answer
  // leaves an unreadable location.
  std::filesystem::remove(key_ + ".pub");
  {
    ScriptedTerminal term({"me@example.com", ""});  // no default key: the empty path
    auto status = RegisterAccount(settings_, Server(201), term.Terminal());
    ASSERT_FALSE(status);
    EXPECT_EQ("Could not read private key.", status.error().Message);
    EXPECT_TRUE(term.Transcript().ends_with("Enter private key location: ")) << term.Transcript();
  }
  {
    ScriptedTerminal term({"me@example.com", key_, "y"});
    // Here the request itself fails, and its error becomes the Fatal's cause.
    auto status = RegisterAccount(settings_, Server(0, "", "POST: connection refused"), term.Terminal());
    ASSERT_FALSE(status);
    EXPECT_EQ("Registration request failed. Nothing saved.", status.error().Message);
    EXPECT_EQ("POST: connection refused", status.error().Cause.text);
  }
  {
    // An empty script makes the first prompt, the one for the address, fail.
    ScriptedTerminal term({});
    auto status = RegisterAccount(settings_, Server(201), term.Terminal());
    ASSERT_FALSE(status);
    EXPECT_EQ("Could not get user input.", status.error().Message);
  }
  EXPECT_EQ(config::Security{}, Saved());
}

TEST_F(AccountTest, ChangeEmailBeforeAnythingElseNeedsAnArgumentAndAnAccount) {
  ScriptedTerminal term({});
  // The missing argument is checked first. With an argument, the empty default Security ends the
  // call. Both happen before any request.
  EXPECT_EQ(1, *ChangeEmail({}, settings_, Server(200), term.Terminal()));
  EXPECT_EQ(1, *ChangeEmail({"new@example.com"}, settings_, Server(200), term.Terminal()));
  EXPECT_EQ("No arguments given.\nNo security config found.\n", term.Transcript());
  EXPECT_TRUE(calls_.empty());
}

TEST_F(AccountTest, ChangeEmailOnlySavesWhatTheServerAccepted) {
  // ChangeEmail needs no fingerprint; with no agent it signs with key_.
  Register({"", key_, "old@example.com"});
  {
    ScriptedTerminal term({});
    auto status = ChangeEmail({"new@example.com"}, settings_, Server(409, "in use"), term.Terminal());
    ASSERT_TRUE(status);
    EXPECT_EQ(1, *status);
    EXPECT_EQ("Cannot connect to ssh-agent, manually signing...\nStatus: 409\nBody: in use\n",
              term.Transcript());
    EXPECT_EQ("old@example.com", Saved().Email);
  }
  {
    ScriptedTerminal term({});
    auto status = ChangeEmail({"new@example.com"}, settings_, Server(200), term.Terminal());
    ASSERT_TRUE(status);
    EXPECT_EQ(0, *status);
    EXPECT_EQ("Cannot connect to ssh-agent, manually signing...\nOK.\n", term.Transcript());
    // Only the address changed; the empty fingerprint and key_ stay as they were.
    EXPECT_EQ((config::Security{"", key_, "new@example.com"}), Saved());
  }
  // Both the 409 call and the 200 call reached the server; the second names the old address, then
  // the new one.
  ASSERT_EQ(2u, calls_.size());
  EXPECT_EQ((std::vector<std::string>{"old@example.com", "new@example.com"}), calls_[1].args);
  EXPECT_EQ(KeygenFingerprint(key_ + ".pub"), calls_[1].fingerprints[0]);
  {
    ScriptedTerminal term({});
    // A failed request is fatal and leaves the saved address as it was.
    auto status = ChangeEmail({"x@example.com"}, settings_, Server(0, "", "timeout"), term.Terminal());
    ASSERT_FALSE(status);
    EXPECT_EQ("Could not read response.", status.error().Message);
    EXPECT_EQ("new@example.com", Saved().Email);
  }
}

TEST_F(AccountTest, ChangeEmailReportsAConfigItCannotSave) {
  Register({"", key_, "old@example.com"});
  BlockConfigFile();
  ScriptedTerminal term({});
  auto status = ChangeEmail({"new@example.com"}, settings_, Server(200), term.Terminal());
  ASSERT_TRUE(status);
  EXPECT_EQ(1, *status);
  // The server's acceptance is shown before the save failure, and the failure line has no newline.
  EXPECT_EQ(
      "Cannot connect to ssh-agent, manually signing...\nOK.\n"
      "Failed to update from old@example.com -> new@example.com in toml.config, try again.",
      term.Transcript());
}

TEST_F(AccountTest, ChangeKeyReplacesFingerprintAndPathOnly) {
  std::string old_fp = KeygenFingerprint(key_ + ".pub");
  std::string new_fp = KeygenFingerprint(locked_ + ".pub");
  Register({old_fp, key_, "me@example.com"});
  {
    // key_ is unprotected, so only the new locked_ key asks for a passphrase.
    ScriptedTerminal term({locked_, "pw"});
    auto status = ChangeKey(settings_, Server(403, "no"), term.Terminal());
    ASSERT_TRUE(status);
    EXPECT_EQ(1, *status);
    EXPECT_TRUE(term.Transcript().ends_with("Could not update keys, try again: 403 no\n"));
    // A refused change keeps every saved field.
    EXPECT_EQ((config::Security{old_fp, key_, "me@example.com"}), Saved());
  }
  ScriptedTerminal term({locked_, "pw"});
  auto status = ChangeKey(settings_, Server(200), term.Terminal());
  ASSERT_TRUE(status);
  EXPECT_EQ(0, *status);
  EXPECT_EQ(
      "Cannot connect to ssh-agent, manually signing...\n"
      "Enter new private key location: Enter passphrase: \nPassword OK...\n"
      "Config updated!\nOK. Your keys have been changed successfully.\n",
      term.Transcript());
  EXPECT_EQ((config::Security{new_fp, locked_, "me@example.com"}), Saved());
  ASSERT_EQ(2u, calls_.size());
  // The accepted call passes the old key's fingerprint, then the new one's.
  EXPECT_EQ((std::vector<std::string>{old_fp, new_fp}), calls_[1].fingerprints);
}

TEST_F(AccountTest, ChangeKeyPrintsTheValuesItCouldNotSave) {
  std::string old_fp = KeygenFingerprint(key_ + ".pub");
  Register({old_fp, key_, "me@example.com"});
  BlockConfigFile();
  ScriptedTerminal term({locked_, "pw"});
  auto status = ChangeKey(settings_, Server(200), term.Terminal());
  ASSERT_TRUE(status);
  EXPECT_EQ(1, *status);
  // The printed values are the ones the failed save would have written, and the success line still
  // follows them.
  EXPECT_TRUE(term.Transcript().ends_with(
      "Failed to save new config. You may need to update manually with: \n[security]\n\n"
      "email = 'me@example.com'\npublic_key_fingerprint = '" +
      KeygenFingerprint(locked_ + ".pub") + "'\nprivate_key_location = '" + locked_ +
      "'\nOK. Your keys have been changed successfully.\n"))
      << term.Transcript();
}

TEST_F(AccountTest, ChangeKeyFatalEndings) {
  {
    // An empty fingerprint counts as unregistered before any prompt or request.
    Register({"", key_, "me@example.com"});
    ScriptedTerminal term({});
    auto status = ChangeKey(settings_, Server(200), term.Terminal());
    ASSERT_FALSE(status);
    EXPECT_EQ("You are not registered.", status.error().Message);
  }
  // No key has the fingerprint "SHA256:x", but with no agent the current key is read from key_.
  // The later cases therefore get past the current key.
  Register({"SHA256:x", key_, "me@example.com"});
  {
    // A typed path with no key file ends with the key reader's own message.
    ScriptedTerminal term({home_.File("missing")});
    auto status = ChangeKey(settings_, Server(200), term.Terminal());
    ASSERT_FALSE(status);
    EXPECT_EQ("Could not read private key.", status.error().Message);
  }
  {
    // With no answer at all, the prompt's EOF error is wrapped as the new key pair failure.
    ScriptedTerminal term({});
    auto status = ChangeKey(settings_, Server(200), term.Terminal());
    ASSERT_FALSE(status);
    EXPECT_EQ("Could not find new key pair.", status.error().Message);
    EXPECT_EQ("EOF", status.error().Cause.text);
  }
  {
    // Reusing key_ as the new key lets this case reach the server, whose request then fails.
    ScriptedTerminal term({key_});
    auto status = ChangeKey(settings_, Server(0, "", "refused"), term.Terminal());
    ASSERT_FALSE(status);
    EXPECT_EQ("Could not read response.", status.error().Message);
  }
  // Only that last case made a request.
  EXPECT_TRUE(calls_.size() == 1u);
  EXPECT_EQ((config::Security{"SHA256:x", key_, "me@example.com"}), Saved());
}

// Carriage return and DEL are escaped as well; tab and newline are not.
TEST(PrintableBody, EscapesControlCharacters) {
  EXPECT_EQ("a\tb\nc\\x1b[31m\\x07\\x7f\\x0d", PrintableBody("a\tb\nc\x1b[31m\x07\x7f\r"));
}

}  // namespace
}  // namespace vintu::interactions::auth
