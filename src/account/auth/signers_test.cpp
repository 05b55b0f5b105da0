/*
 * Tests the two ways of finding a signer, using real ed25519 keys made in a fresh temporary
 * directory for each test. One key is unprotected and the other uses the passphrase "right". A
 * scripted terminal supplies the answers to the prompts and records a transcript of everything
 * shown. A test agent serves the agent path. The fixture unsets SSH_AUTH_SOCK, so only tests that
 * set it again inside their own scope can reach an agent.
 */
#include "account/auth/signers.h"

#include <string>

#include <gtest/gtest.h>

#include "config/config.h"
#include "signing/ssh/public_key.h"
#include "testutil/scoped_env.h"
#include "testutil/scoped_temp_dir.h"
#include "testutil/scripted_terminal.h"
#include "testutil/ssh_tools.h"

namespace vintu::interactions::auth {
namespace {

using testutil::KeygenFingerprint;
using testutil::MakeKey;
using testutil::ScopedEnv;
using testutil::ScopedTempDir;
using testutil::ScriptedTerminal;
using testutil::TestAgent;

class SignersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // MakeKey returns the private key's path; the public key sits beside it with ".pub" appended,
    // as the tests below rely on.
    plain_ = MakeKey(dir_.path(), "plain", {"-t", "ed25519", "-N", ""});
    locked_ = MakeKey(dir_.path(), "locked", {"-t", "ed25519", "-N", "right"});
  }
  void Configure(const std::string& fingerprint, const std::string& location) {
    // The order is the configured fingerprint, then the private key location, then the e-mail
    // address.
    security_ = {fingerprint, location, "me@example.com"};
  }

  ScopedTempDir dir_;
  config::Security security_;
  std::string plain_;
  std::string locked_;
  // Declared as a member, this clears SSH_AUTH_SOCK for the whole life of each test.
  ScopedEnv no_agent_{"SSH_AUTH_SOCK", nullptr};
};

TEST_F(SignersTest, UnprotectedKeyNeedsNoPrompt) {
  ScriptedTerminal term({});
  auto signer = FindSignerWithoutAgent(plain_, term.Terminal());
  ASSERT_TRUE(signer);
  ASSERT_TRUE(*signer);
  EXPECT_EQ(KeygenFingerprint(plain_ + ".pub"), libs::ssh::Fingerprint((*signer)->PublicKey));
  // An unprotected key shows no prompt and no message, so the transcript stays empty.
  EXPECT_EQ("", term.Transcript());
}

TEST_F(SignersTest, RightPassphraseOnTheSecondAttempt) {
  ScriptedTerminal term({"wrong", "right"});
  auto signer = FindSignerWithoutAgent(locked_, term.Terminal());
  ASSERT_TRUE(signer);
  ASSERT_TRUE(*signer);
  // "wrong" gives "\nBad password."; then "right" prints the default ok_line, kPasswordOK,
  // followed by a newline. The prompts add no newline of their own.
  EXPECT_EQ("Enter passphrase: \nBad password.\nEnter passphrase: \nPassword OK...\n",
            term.Transcript());
}

TEST_F(SignersTest, ThreeWrongPassphrasesAndNoFourthPrompt) {
  // The fourth scripted answer is never used. The prompt count of 3 shows the loop stops at
  // kPassphraseAttempts.
  ScriptedTerminal term({"a", "b", "c", "right"});
  auto signer = FindSignerWithoutAgent(locked_, term.Terminal());
  ASSERT_TRUE(signer);
  ASSERT_FALSE(*signer);
  EXPECT_EQ("max attempts used", signer->error().text);
  EXPECT_EQ(3, term.PasswordPrompts());
  EXPECT_EQ(
      "Enter passphrase: \nBad password.\nEnter passphrase: \nBad password.\n"
      "Enter passphrase: \nBad password. Attempts maxed, aborting.\n",
      term.Transcript());
}

TEST_F(SignersTest, FatalWhenTheFileOrThePassphraseCannotBeRead) {
  ScriptedTerminal term({});
  // A missing file is fatal, and its cause carries the open call, the path and the errno text.
  auto missing = FindSignerWithoutAgent(dir_.File("nope"), term.Terminal());
  ASSERT_FALSE(missing);
  EXPECT_EQ("Could not read private key.", missing.error().Message);
  EXPECT_EQ("open " + dir_.File("nope") + ": no such file or directory",
            missing.error().Cause.text);

  // The terminal has no answers left, so asking for the passphrase fails with "EOF", which is
  // fatal.
  auto unread = FindSignerWithoutAgent(locked_, term.Terminal());
  ASSERT_FALSE(unread);
  EXPECT_EQ("Could not read user input.", unread.error().Message);
  EXPECT_EQ("EOF", unread.error().Cause.text);
}

TEST_F(SignersTest, AFileThatIsNotAKeyIsAnError) {
  ScriptedTerminal term({});
  testing::internal::CaptureStderr();
  // A public key file is not a private key. The parse error is logged to stderr and returned as an
  // inner error, with no prompt.
  auto signer = FindSignerWithoutAgent(plain_ + ".pub", term.Terminal());
  std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(signer);
  ASSERT_FALSE(*signer);
  EXPECT_EQ("ssh: no key found", signer->error().text);
  EXPECT_NE(std::string::npos,
            log.find("ERR Could not parse private key. error=\"ssh: no key found\""))
      << log;
}

TEST_F(SignersTest, FindSignerUsesTheAgentWhenItHoldsTheConfiguredKey) {
  TestAgent agent;
  ASSERT_TRUE(agent.Add(plain_));
  ScopedEnv sock("SSH_AUTH_SOCK", agent.Socket().c_str());
  // The key location names a file that does not exist, which shows the file is never read when the
  // agent holds the key.
  Configure(KeygenFingerprint(plain_ + ".pub"), dir_.File("no-such-file"));
  ScriptedTerminal term({});
  auto signer = FindSigner(security_, term.Terminal());
  ASSERT_TRUE(signer);
  ASSERT_TRUE(*signer) << signer->error().text;
  EXPECT_EQ("", term.Transcript());  // no file read, nothing printed
  // The signature made through the agent must verify against the signer's public key.
  auto sig = (*signer)->Sign("data");
  ASSERT_TRUE(sig);
  EXPECT_TRUE(libs::ssh::Verify((*signer)->PublicKey, "data", *sig));
}

TEST_F(SignersTest, FindSignerFallsBackToTheKeyFile) {
  TestAgent agent;
  ASSERT_TRUE(agent.Add(plain_));
  ScopedEnv sock("SSH_AUTH_SOCK", agent.Socket().c_str());
  struct Case {
    std::string name;
    std::string fingerprint;
  };
  // Agent lookup fails in two ways here: no fingerprint, or a fingerprint whose key is not loaded.
  // Both fall back to the protected file and take one prompt.
  const Case cases[] = {{"no fingerprint configured", ""},
                        {"key not in the agent", KeygenFingerprint(locked_ + ".pub")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Configure(c.fingerprint, locked_);
    ScriptedTerminal term({"right"});
    auto signer = FindSigner(security_, term.Terminal());
    ASSERT_TRUE(signer);
    ASSERT_TRUE(*signer);
    EXPECT_EQ(
        "Cannot connect to ssh-agent, manually signing...\nEnter passphrase: \nPassword OK...\n",
        term.Transcript());
  }
}

TEST_F(SignersTest, AskForPrivateKeyReturnsThePathTyped) {
  // The scripted answers feed AskForInput and AskForPassword in the order they are asked: first
  // the path, then the passphrase.
  ScriptedTerminal term({locked_, "right"});
  auto got = AskForPrivateKey(term.Terminal());
  ASSERT_TRUE(got);
  ASSERT_TRUE(*got);
  EXPECT_EQ(locked_, (*got)->Path);
  // The typed answers are not echoed in the transcript, so the two prompts run together on one
  // line.
  EXPECT_EQ("Enter new private key location: Enter passphrase: \nPassword OK...\n",
            term.Transcript());
}

}  // namespace
}  // namespace vintu::interactions::auth
