/*
 * Tests the signed bodies and the GET query with real keys. The fixture creates an ed25519 key and
 * an ecdsa key, both without a passphrase, in a temporary directory. The tests check the exact
 * body layout, the signing fields stored in the record, and that each signature verifies only
 * under the key that made it. Signer failures must stop the body, and query escaping is pinned
 * separately.
 */
#include "signing/requests/multipart.h"

#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "signing/ssh/base64.h"
#include "signing/ssh/private_key.h"
#include "signing/requests/get_params.h"
#include "signing/requests/json_encoding.h"
#include "testutil/scoped_temp_dir.h"
#include "testutil/ssh_tools.h"

namespace vintu::requests {
namespace {

namespace ssh = libs::ssh;
using testutil::KeygenFingerprint;
using testutil::MakeKey;
using testutil::ReadFile;
using testutil::ScopedTempDir;

class RequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old key's path is kept so that its .pub file can be fingerprinted by KeygenFingerprint
    // and compared with the stored fingerprint.
    old_path_ = MakeKey(dir_.path(), "old", {"-t", "ed25519", "-N", ""});
    // The empty second argument is the passphrase, matching -N "".
    old_ = *ssh::ParsePrivateKey(ReadFile(old_path_), "");
    new_ =
        *ssh::ParsePrivateKey(ReadFile(MakeKey(dir_.path(), "new", {"-t", "ecdsa", "-N", ""})), "");
  }

  ScopedTempDir dir_;
  std::string old_path_;
  ssh::Signer old_;
  ssh::Signer new_;
};

// Lays out one part the way the writer does. The first delimiter has no leading CRLF and every
// later one does.
std::string Part(const std::string& boundary, const std::string& body, bool first) {
  return (first ? "--" : "\r\n--") + boundary + "\r\nContent-Type: application/json\r\n\r\n" + body;
}

TEST_F(RequestsTest, RegisterBodyIsTheSignedJSONThenItsSigningFields) {
  RegisterRequest record;
  record.JSON = {"a&b@example.com", ssh::Base64Encode(old_.PublicKey.Blob), "n-1"};
  // GetNonce reads SigningFields.Nonce, so the nonce must also be set here for the signing fields
  // to carry n-1.
  record.SigningFields.Nonce = "n-1";
  std::string body;
  auto writer = CreateMultipartRequest(record, &body, old_);
  ASSERT_TRUE(writer) << writer.error().text;
  writer->Close();

  const std::string& b = writer->Boundary();
  // The boundary is expected to be 60 lower-case hex characters.
  EXPECT_TRUE(std::regex_match(b, std::regex("[0-9a-f]{60}")));
  std::string json = *record.GetFieldsJSON();
  EXPECT_EQ(R"({"email":"a\u0026b@example.com","public_key":")" + record.JSON.PublicKey +
                R"(","nonce":"n-1"})",
            json);
  const SigningFields& sf = record.SigningFields;
  EXPECT_EQ(KeygenFingerprint(old_path_ + ".pub"), sf.Fingerprint);
  EXPECT_EQ("ssh-ed25519", sf.SignatureType);
  EXPECT_EQ("n-1", sf.Nonce);
  // After Close, the body ends with CRLF, the boundary with a trailing -- and a final CRLF.
  EXPECT_EQ(Part(b, json, true) + Part(b, EncodeSigningFields(sf), false) + "\r\n--" + b + "--\r\n",
            body);
  EXPECT_EQ(R"({"fingerprint":")" + sf.Fingerprint + R"(","signature_type":"ssh-ed25519",)" +
                R"("signature":")" + sf.Signature + R"(","nonce":"n-1"})",
            EncodeSigningFields(sf));

  EXPECT_TRUE(record.VerifyFields(old_.PublicKey));
  EXPECT_FALSE(record.VerifyFields(new_.PublicKey));
  // Changing the record after signing must fail verification, because VerifyFields encodes the
  // JSON again.
  record.JSON.Email = "c@example.com";  // what was signed no longer matches
  EXPECT_FALSE(record.VerifyFields(old_.PublicKey));
}

TEST_F(RequestsTest, TwoBodiesOfOneRequestDifferOnlyInTheBoundary) {
  UpdateRequest record;
  record.JSON = {"old@example.com", "new@example.com", ""};
  std::string first;
  std::string second;
  auto w1 = CreateMultipartRequest(record, &first, old_);
  auto w2 = CreateMultipartRequest(record, &second, old_);
  ASSERT_TRUE(w1 && w2);
  // Each call draws its own boundary.
  EXPECT_NE(w1->Boundary(), w2->Boundary());
  size_t pos;
  // Once the boundary is swapped back, the bodies must match byte for byte. This holds because
  // ed25519 signatures are deterministic for the same key and message.
  while ((pos = second.find(w2->Boundary())) != std::string::npos) {
    second.replace(pos, w2->Boundary().size(), w1->Boundary());
  }
  EXPECT_EQ(first, second);
}

TEST_F(RequestsTest, ChangeKeyBodyCarriesTheNewKeysSignatureInAThirdPart) {
  ChangeKeyRequest record;
  record.JSON = {"me@example.com", ssh::Base64Encode(new_.PublicKey.Blob), "n-2"};
  record.SigningFields.Nonce = "n-2";
  std::string body;
  auto writer = CreateMultipartRequestWithNewKey(record, &body, old_, new_);
  ASSERT_TRUE(writer) << writer.error().text;
  writer->Close();

  std::string json = *record.GetFieldsJSON();
  EXPECT_EQ(R"({"current_email":"me@example.com","new_public_key":")" + record.JSON.NewPublicKey +
                R"(","nonce":"n-2"})",
            json);
  const std::string& b = writer->Boundary();
  EXPECT_EQ(Part(b, json, true) + Part(b, EncodeSigningFields(record.SigningFields), false) +
                Part(b, EncodeSigningFields(record.VerifyNewKey), false) + "\r\n--" + b + "--\r\n",
            body);
  EXPECT_EQ("", record.VerifyNewKey.Fingerprint);
  // The new key is ecdsa, so the third part's format differs from the ed25519 second part.
  EXPECT_EQ("ecdsa-sha2-nistp256", record.VerifyNewKey.SignatureType);
  EXPECT_EQ("n-2", record.VerifyNewKey.Nonce);
  // Each of the two signature records must verify under its own key and fail under the other.
  EXPECT_TRUE(VerifySignature(json, record.VerifyNewKey, new_.PublicKey));
  EXPECT_FALSE(VerifySignature(json, record.VerifyNewKey, old_.PublicKey));
  EXPECT_TRUE(VerifySignature(json, record.SigningFields, old_.PublicKey));
  EXPECT_FALSE(VerifySignature(json, record.SigningFields, new_.PublicKey));
}

TEST_F(RequestsTest, SignerErrorsStopTheBody) {
  ssh::Signer broken = old_;
  // Only Sign is replaced. Its error text must come back unchanged, and no writer may be returned.
  broken.Sign = [](std::string_view) -> Result<ssh::Signature> { return Fail("agent: failure"); };
  RegisterRequest record;
  std::string body;
  auto writer = CreateMultipartRequest(record, &body, broken);
  ASSERT_FALSE(writer);
  EXPECT_EQ("agent: failure", writer.error().text);
}

TEST_F(RequestsTest, GETParamsAreSortedEscapedAndSignedOverNonceAndFingerprint) {
  // A fixed nonce makes every part of the query predictable except the signature.
  auto query = AuthedGETParamsWithNonce(old_, "0b5e9d2c-5f0f-4a4e-9d8e-2f1c2b3a4d5e");
  ASSERT_TRUE(query);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      *query, m,
      std::regex("fingerprint=SHA256%3A([A-Za-z0-9%]+)&nonce=0b5e9d2c-5f0f-4a4e-9d8e-2f1c2b3a4d5e"
                 "&signature=([A-Za-z0-9%]+)&signatureType=ssh-ed25519")));
  std::string fingerprint = ssh::Fingerprint(old_.PublicKey);
  EXPECT_EQ("fingerprint=" + QueryEscape(fingerprint), query->substr(0, query->find('&')));
  // Signing the nonce followed by the fingerprint again must give the same blob, since ed25519
  // signatures are deterministic.
  auto sig = *old_.Sign("0b5e9d2c-5f0f-4a4e-9d8e-2f1c2b3a4d5e" + fingerprint);
  EXPECT_EQ(QueryEscape(ssh::Base64Encode(sig.Blob)), m[2].str());

  auto generated = GeneratedAuthedGETParams(old_);
  ASSERT_TRUE(generated);
  EXPECT_TRUE(std::regex_search(
      *generated, std::regex("&nonce=[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                             "[0-9a-f]{12}&")));
}

TEST(QueryEscape, KeepsUnreservedBytesOnly) {
  EXPECT_EQ("aZ09-_.~", QueryEscape("aZ09-_.~"));
  // The ':', '+', '/' and '=' that occur in fingerprints and base64 must be percent-escaped.
  EXPECT_EQ("SHA256%3Aab%2B%2F%3D", QueryEscape("SHA256:ab+/="));
  // A space becomes '+', while & and both bytes of é become %XX.
  EXPECT_EQ("a+b%26c%C3%A9", QueryEscape("a b&c\xc3\xa9"));
}

}  // namespace
}  // namespace vintu::requests
