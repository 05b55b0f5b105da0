/*
 * Signs fixed bytes with freshly generated ed25519, RSA and ECDSA keys, then checks that
 * CheckSignature accepts only the exact bytes, key, type and base64 signature that were signed.
 * Also checks that SignatureDigest changes with the type and the blob, and with nothing else.
 */
#include "server/signature_check.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "signing/ssh/base64.h"
#include "signing/ssh/private_key.h"
#include "testutil/scoped_temp_dir.h"
#include "testutil/ssh_tools.h"

namespace vintu::server {
namespace {

namespace ssh = libs::ssh;

requests::SigningFields Signed(const ssh::Signer& signer, std::string_view bytes) {
  auto sig = signer.Sign(bytes);
  EXPECT_TRUE(sig) << sig.error().text;
  // The signature goes in as the base64 text of its blob, as a request carries it; the nonce is
  // left empty.
  return {ssh::Fingerprint(signer.PublicKey), sig->Format, ssh::Base64Encode(sig->Blob), ""};
}

TEST(CheckSignature, AcceptsExactlyTheSignedBytesUnderTheSigningKey) {
  testutil::ScopedTempDir dir;
  std::vector<ssh::Signer> signers;
  for (const char* type : {"ed25519", "rsa", "ecdsa"}) {
    std::string path = testutil::MakeKey(dir.path(), type, {"-t", type, "-N", ""});
    auto signer = ssh::ParsePrivateKey(testutil::ReadFile(path), "");
    ASSERT_TRUE(signer) << signer.error().text;
    signers.push_back(*signer);
  }
  const std::string bytes = R"({"email":"a@b.c","public_key":"AAAA","nonce":"n"})";
  for (size_t i = 0; i < signers.size(); ++i) {
    const ssh::Signer& signer = signers[i];
    // Each key is paired with the next one in the list, wrapping round, so every key type is also
    // tried against a key of a different type.
    const ssh::Signer& other = signers[(i + 1) % signers.size()];
    SCOPED_TRACE(signer.PublicKey.Type);
    requests::SigningFields good = Signed(signer, bytes);
    EXPECT_TRUE(CheckSignature(signer.PublicKey.Blob, bytes, good));

    requests::SigningFields wrong_type = good;
    wrong_type.SignatureType = other.PublicKey.Type;
    requests::SigningFields not_base64 = good;
    // "!" is not a base64 character, so the signature cannot be decoded.
    not_base64.Signature += "!";
    struct Case {
      const char* name;
      std::string key;
      std::string bytes;
      requests::SigningFields signing;
    };
    const Case refused[] = {
        {"other bytes", signer.PublicKey.Blob, bytes + " ", good},
        {"other key", other.PublicKey.Blob, bytes, good},
        {"signed by the other key", signer.PublicKey.Blob, bytes, Signed(other, bytes)},
        {"type of another key", signer.PublicKey.Blob, bytes, wrong_type},
        {"signature not base64", signer.PublicKey.Blob, bytes, not_base64},
        {"no key", "", bytes, good},
        {"truncated key", signer.PublicKey.Blob.substr(0, signer.PublicKey.Blob.size() - 1), bytes,
         good},
    };
    for (const Case& c : refused) {
      SCOPED_TRACE(c.name);
      EXPECT_FALSE(CheckSignature(c.key, c.bytes, c.signing));
    }
  }
}

TEST(SignatureDigest, NamesOneSignatureWhateverElseTheRequestCarries) {
  const requests::SigningFields a{"SHA256:a", "ssh-ed25519", "c2lnbmF0dXJl", "n1"};
  requests::SigningFields same = a;
  // The fingerprint and the nonce change here, but the digest must stay the same.
  same.Fingerprint = "SHA256:other";
  same.Nonce = "n2";
  requests::SigningFields other_type = a;
  other_type.SignatureType = "ssh-rsa";
  requests::SigningFields other_blob = a;
  // Only the last base64 character differs, so the decoded blobs differ in a single byte.
  other_blob.Signature = "c2lnbmF0dXJm";
  // 64 hex characters are the 32 bytes of SHA-256.
  EXPECT_EQ(64u, SignatureDigest(a).size());
  EXPECT_EQ(SignatureDigest(a), SignatureDigest(same));
  EXPECT_NE(SignatureDigest(a), SignatureDigest(other_type));
  EXPECT_NE(SignatureDigest(a), SignatureDigest(other_blob));
}

}  // namespace
}  // namespace vintu::server
