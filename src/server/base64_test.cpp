/*
 * Checks base64 round trips and strict rejection, and two signature helpers that live alongside
 * it.
 */
#include "server/base64.h"

#include <vector>

#include <gtest/gtest.h>

#include "server/signature_check.h"

namespace vintu::server {
namespace {

TEST(Base64, RoundTripsEveryPaddingLength) {
  for (const std::string& bytes :
       std::vector<std::string>{"", "f", "fo", "foo", "foob", std::string("\0\xff\x10", 3)}) {
    auto back = DecodeBase64(EncodeBase64(bytes));
    ASSERT_TRUE(back);
    EXPECT_EQ(bytes, *back);
  }
  EXPECT_EQ("Zm9vYg==", EncodeBase64("foob"));
}

TEST(Base64, RejectsAnythingButPaddedStandardBase64) {
  for (const char* text : {"Zm9vYg", "Zm9vYg=", "Zm9v Yg==", "Zm9vYg==\n", "Zm9-Yg==", "Zm9_Yg==",
                           "Zg=a", "====", "Z===", "Zm=vYg=="}) {
    SCOPED_TRACE(text);
    auto got = DecodeBase64(text);
    ASSERT_FALSE(got);
    EXPECT_EQ(ErrorCode::kMalformed, got.error().code);
  }
}

TEST(SignatureCheck, AcceptsNothingUntilAVerifierIsPresent) {
  // No verifier is present, so every signature is refused, whatever its input.
  auto got = CheckSignature("key", "signed", "ssh-ed25519", "c2ln");
  ASSERT_FALSE(got);
  EXPECT_EQ("signature verification not available", got.error().text);
}

TEST(SignatureCheck, FingerprintIsUnpaddedBase64OfSha256) {
  // sha256("") = e3b0c442...; its base64 without padding:
  EXPECT_EQ("SHA256:47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU", PublicKeyFingerprint(""));
}

}  // namespace
}  // namespace vintu::server
