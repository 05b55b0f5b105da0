#include "signing/ssh/public_key.h"

#include <string>

#include <gtest/gtest.h>

#include "signing/ssh/base64.h"
#include "signing/ssh/private_key.h"
#include "signing/ssh/wire.h"
#include "testutil/scoped_temp_dir.h"
#include "testutil/ssh_tools.h"

namespace vintu::libs::ssh {
namespace {

using testutil::MakeKey;
using testutil::ReadFile;
using testutil::ScopedTempDir;

Signer KeySigner(const ScopedTempDir& dir, const std::string& name,
                 const std::vector<std::string>& args) {
  auto signer = ParsePrivateKey(ReadFile(MakeKey(dir.path(), name, args)), "");
  EXPECT_TRUE(signer);
  return signer ? *signer : Signer{};
}

TEST(ParsePublicKey, RefusesMalformedBlobs) {
  ScopedTempDir dir;
  std::string ed = KeySigner(dir, "ed", {"-t", "ed25519", "-N", ""}).PublicKey.Blob;
  std::string ec = KeySigner(dir, "ec", {"-t", "ecdsa", "-N", ""}).PublicKey.Blob;
  std::string off_curve = ec;
  off_curve.back() ^= 1;
  std::string wrong_ident = ec;
  wrong_ident.replace(wrong_ident.find("nistp256"), 8, "nistp384");
  std::string unknown;
  AppendString(&unknown, "ssh-dss");
  AppendString(&unknown, "xx");
  struct Case {
    std::string name;
    std::string blob;
    std::string want;
  };
  const Case cases[] = {
      {"empty", "", "ssh: short read"},
      {"truncated", ed.substr(0, ed.size() - 1), "ssh: short read"},
      {"trailing byte", ed + "x", "ssh: invalid public key"},
      {"point off the curve", off_curve, "ssh: invalid public key"},
      {"curve mismatch", wrong_ident, "ssh: invalid public key"},
      {"unknown type", unknown, "ssh: unsupported key type \"ssh-dss\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto key = ParsePublicKey(c.blob);
    ASSERT_FALSE(key);
    EXPECT_EQ(c.want, key.error().text);
  }
  EXPECT_TRUE(ParsePublicKey(ed));
  EXPECT_TRUE(ParsePublicKey(ec));
}

TEST(Verify, ChecksFormatAndKey) {
  ScopedTempDir dir;
  Signer ed = KeySigner(dir, "ed", {"-t", "ed25519", "-N", ""});
  Signer other = KeySigner(dir, "other", {"-t", "ed25519", "-N", ""});
  Signer ec = KeySigner(dir, "ec", {"-t", "ecdsa", "-N", ""});
  auto sig = *ed.Sign("data");

  EXPECT_FALSE(Verify(other.PublicKey, "data", sig));
  auto wrong_format = Verify(ed.PublicKey, "data", Signature{"ssh-rsa", sig.Blob});
  ASSERT_FALSE(wrong_format);
  EXPECT_EQ("ssh: signature type ssh-rsa for key type ssh-ed25519", wrong_format.error().text);
  auto short_blob = Verify(ed.PublicKey, "data", Signature{"ssh-ed25519", sig.Blob.substr(1)});
  ASSERT_FALSE(short_blob);
  EXPECT_EQ("ssh: malformed signature", short_blob.error().text);
  auto garbage = Verify(ec.PublicKey, "data", Signature{ec.PublicKey.Type, "junk"});
  ASSERT_FALSE(garbage);
  EXPECT_EQ("ssh: malformed signature", garbage.error().text);
}

TEST(ParseSignature, RoundTripsAndRefusesTrailingData) {
  Signature sig{"ssh-ed25519", std::string(64, '\x07')};
  auto back = ParseSignature(MarshalSignature(sig));
  ASSERT_TRUE(back);
  EXPECT_EQ(sig.Format, back->Format);
  EXPECT_EQ(sig.Blob, back->Blob);
  EXPECT_FALSE(ParseSignature(MarshalSignature(sig) + "x"));
}

TEST(Base64, DecodesOnlyPaddedStandardBase64) {
  EXPECT_EQ("hi?", *Base64Decode("aGk/"));
  EXPECT_EQ("h", *Base64Decode("aA=="));
  EXPECT_EQ("", *Base64Decode(""));
  EXPECT_EQ("aA==", Base64Encode("h"));
  EXPECT_EQ("aA", Base64EncodeRaw("h"));
  struct Case {
    const char* text;
    const char* want;
  };
  const Case bad[] = {
      {"aA", "illegal base64 data at input byte 2"},
      {"a A=", "illegal base64 data at input byte 1"},
      {"aA==\n", "illegal base64 data at input byte 2"},
      {"a===", "illegal base64 data at input byte 1"},
      {"aGk_", "illegal base64 data at input byte 3"},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.text);
    auto got = Base64Decode(c.text);
    ASSERT_FALSE(got);
    EXPECT_EQ(c.want, got.error().text);
  }
}

}  // namespace
}  // namespace vintu::libs::ssh
