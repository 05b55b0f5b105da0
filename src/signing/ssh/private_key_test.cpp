#include "signing/ssh/private_key.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "signing/ssh/base64.h"
#include "testutil/scoped_temp_dir.h"
#include "testutil/ssh_tools.h"

namespace vintu::libs::ssh {
namespace {

using testutil::KeygenFingerprint;
using testutil::MakeKey;
using testutil::ReadFile;
using testutil::ScopedTempDir;

// The blob of the key in a .pub file (its middle field).
std::string PubBlob(const std::string& pub_path) {
  std::string line = ReadFile(pub_path);
  size_t start = line.find(' ') + 1;
  auto blob = Base64Decode(line.substr(start, line.find(' ', start) - start));
  return blob ? *blob : "";
}

struct KeyCase {
  std::string name;
  std::vector<std::string> keygen_args;
  std::string passphrase;  // "" for an unprotected key
  std::string pem_begin;   // the file's first line
};

const std::vector<KeyCase>& KeyCases() {
  static const std::vector<KeyCase> cases = {
      {"ed25519", {"-t", "ed25519", "-N", ""}, "", "-----BEGIN OPENSSH PRIVATE KEY-----"},
      {"ecdsa256",
       {"-t", "ecdsa", "-b", "256", "-N", ""},
       "",
       "-----BEGIN OPENSSH PRIVATE KEY-----"},
      {"ecdsa384",
       {"-t", "ecdsa", "-b", "384", "-N", ""},
       "",
       "-----BEGIN OPENSSH PRIVATE KEY-----"},
      {"ecdsa521",
       {"-t", "ecdsa", "-b", "521", "-N", ""},
       "",
       "-----BEGIN OPENSSH PRIVATE KEY-----"},
      {"rsa", {"-t", "rsa", "-b", "2048", "-N", ""}, "", "-----BEGIN OPENSSH PRIVATE KEY-----"},
      {"rsa_pem",
       {"-t", "rsa", "-b", "2048", "-N", "", "-m", "PEM"},
       "",
       "-----BEGIN RSA PRIVATE KEY-----"},
      {"ecdsa_pem", {"-t", "ecdsa", "-N", "", "-m", "PEM"}, "", "-----BEGIN EC PRIVATE KEY-----"},
      {"ecdsa_pkcs8", {"-t", "ecdsa", "-N", "", "-m", "PKCS8"}, "", "-----BEGIN PRIVATE KEY-----"},
      {"ed25519_pw",
       {"-t", "ed25519", "-N", "correct horse"},
       "correct horse",
       "-----BEGIN OPENSSH PRIVATE KEY-----"},
      {"ecdsa384_gcm",
       {"-t", "ecdsa", "-b", "384", "-N", "pw", "-Z", "aes256-gcm@openssh.com"},
       "pw",
       "-----BEGIN OPENSSH PRIVATE KEY-----"},
      {"rsa_cbc",
       {"-t", "rsa", "-b", "2048", "-N", "pw", "-Z", "aes128-cbc"},
       "pw",
       "-----BEGIN OPENSSH PRIVATE KEY-----"},
      {"rsa_pem_pw",
       {"-t", "rsa", "-b", "2048", "-N", "secret", "-m", "PEM"},
       "secret",
       "-----BEGIN RSA PRIVATE KEY-----"},
      {"ecdsa_pkcs8_pw",
       {"-t", "ecdsa", "-N", "secret", "-m", "PKCS8"},
       "secret",
       "-----BEGIN ENCRYPTED PRIVATE KEY-----"},
  };
  return cases;
}

TEST(ParsePrivateKey, ReadsWhatSshKeygenWrites) {
  ScopedTempDir dir;
  for (const KeyCase& c : KeyCases()) {
    SCOPED_TRACE(c.name);
    std::string path = MakeKey(dir.path(), c.name, c.keygen_args);
    std::string file = ReadFile(path);
    ASSERT_EQ(0u, file.find(c.pem_begin));

    auto is_protected = IsPassphraseProtected(file);
    ASSERT_TRUE(is_protected) << is_protected.error().text;
    EXPECT_EQ(!c.passphrase.empty(), *is_protected);

    auto signer = ParsePrivateKey(file, c.passphrase);
    ASSERT_TRUE(signer) << signer.error().text;
    EXPECT_EQ(PubBlob(path + ".pub"), signer->PublicKey.Blob);
    EXPECT_EQ(KeygenFingerprint(path + ".pub"), Fingerprint(signer->PublicKey));

    auto sig = signer->Sign("the bytes signed");
    ASSERT_TRUE(sig) << sig.error().text;
    EXPECT_TRUE(Verify(signer->PublicKey, "the bytes signed", *sig));
    auto other = Verify(signer->PublicKey, "other bytes", *sig);
    ASSERT_FALSE(other);
    EXPECT_EQ("ssh: signature did not verify", other.error().text);
  }
}

TEST(ParsePrivateKey, SignatureFormatsAreTheKeyTypesDefaults) {
  ScopedTempDir dir;
  struct Case {
    std::vector<std::string> args;
    std::string format;
  };
  const Case cases[] = {
      {{"-t", "ed25519", "-N", ""}, "ssh-ed25519"},
      {{"-t", "rsa", "-b", "2048", "-N", ""}, "ssh-rsa"},
      {{"-t", "ecdsa", "-b", "521", "-N", ""}, "ecdsa-sha2-nistp521"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    auto signer = ParsePrivateKey(ReadFile(MakeKey(dir.path(), c.format, c.args)), "");
    ASSERT_TRUE(signer);
    auto sig = signer->Sign("x");
    ASSERT_TRUE(sig);
    EXPECT_EQ(c.format, sig->Format);
    EXPECT_EQ(c.format, signer->PublicKey.Type);
  }
}

TEST(ParsePrivateKey, WrongPassphrasesAreRefused) {
  ScopedTempDir dir;
  for (const KeyCase& c : KeyCases()) {
    if (c.passphrase.empty()) continue;
    SCOPED_TRACE(c.name);
    std::string file = ReadFile(MakeKey(dir.path(), c.name, c.keygen_args));
    for (const char* wrong : {"", "wrong", "secret "}) {
      auto signer = ParsePrivateKey(file, wrong);
      ASSERT_FALSE(signer);
      EXPECT_EQ("ssh: incorrect passphrase", signer.error().text);
    }
  }
}

// Replaces the first occurrence of `from` in the decoded container of an
// OpenSSH key file with `to` (same length) and encodes it again.
std::string Doctored(const std::string& file, const std::string& from, const std::string& to) {
  const std::string begin = "-----BEGIN OPENSSH PRIVATE KEY-----\n";
  const std::string end = "-----END OPENSSH PRIVATE KEY-----\n";
  std::string body = file.substr(begin.size(), file.size() - begin.size() - end.size());
  std::erase(body, '\n');
  std::string raw = *Base64Decode(body);
  raw.replace(raw.find(from), from.size(), to);
  return begin + Base64Encode(raw) + "\n" + end;
}

TEST(ParsePrivateKey, BadFilesGiveErrorsNotCrashes) {
  ScopedTempDir dir;
  std::string ed = ReadFile(MakeKey(dir.path(), "ed", {"-t", "ed25519", "-N", ""}));
  std::string ed_pw = ReadFile(MakeKey(dir.path(), "edpw", {"-t", "ed25519", "-N", "pw"}));
  std::string pem = ReadFile(MakeKey(dir.path(), "pem", {"-t", "ecdsa", "-N", "", "-m", "PEM"}));
  struct Case {
    std::string name;
    std::string file;
    std::string want;
  };
  const Case cases[] = {
      {"empty", "", "ssh: no key found"},
      {"garbage", "\x01\x02 not a key at all", "ssh: no key found"},
      {"public key", ReadFile(dir.File("ed.pub")), "ssh: no key found"},
      {"truncated", ed.substr(0, ed.size() / 2), "ssh: no key found"},
      {"body cut short", ed.substr(0, 120) + "\n-----END OPENSSH PRIVATE KEY-----\n",
       "ssh: invalid private key"},
      {"other PEM block", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n",
       "ssh: unsupported key type \"CERTIFICATE\""},
      {"unsupported type", Doctored(ed, "ssh-ed25519", "ssh-xyz9876"),
       "ssh: unsupported key type \"ssh-xyz9876\""},
      {"unsupported cipher", Doctored(ed_pw, "aes256-ctr", "des512-ctr"),
       "ssh: unsupported cipher \"des512-ctr\""},
      {"damaged PEM", pem.substr(0, 40) + "!!" + pem.substr(42), "ssh: invalid private key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto signer = ParsePrivateKey(c.file, "");
    ASSERT_FALSE(signer);
    EXPECT_EQ(c.want, signer.error().text);
  }
}

TEST(ParsePrivateKey, AKeyThatDoesNotMatchItsPublicHalfIsRefused) {
  ScopedTempDir dir;
  std::string path = MakeKey(dir.path(), "ed", {"-t", "ed25519", "-N", ""});
  std::string file = ReadFile(path);
  std::string pub = PubBlob(path + ".pub").substr(19);  // after string "ssh-ed25519", uint32 32
  ASSERT_EQ(32u, pub.size());
  // The private key is the seed followed by the public key: change the seed.
  const std::string begin = "-----BEGIN OPENSSH PRIVATE KEY-----\n";
  const std::string end = "-----END OPENSSH PRIVATE KEY-----\n";
  std::string body = file.substr(begin.size(), file.size() - begin.size() - end.size());
  std::erase(body, '\n');
  std::string raw = *Base64Decode(body);
  raw[raw.rfind(pub) - 1] ^= 1;
  auto signer = ParsePrivateKey(begin + Base64Encode(raw) + "\n" + end, "");
  ASSERT_FALSE(signer);
  EXPECT_EQ("ssh: invalid private key", signer.error().text);
}

}  // namespace
}  // namespace vintu::libs::ssh
