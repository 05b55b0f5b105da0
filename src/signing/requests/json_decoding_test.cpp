/*
 * Checks the decoders against the encoder. Records filled with text that needs every kind of
 * escape must decode to equal strings, and bad input must yield kMalformed with the exact expected
 * text.
 */
#include "signing/requests/json_decoding.h"

#include <string>

#include <gtest/gtest.h>

#include "signing/requests/json_encoding.h"

namespace vintu::requests {
namespace {

// Text that exercises every kind of escape the encoder writes.
const std::string kOdd = "a&b<c>\"d\\e\n\t\x01 \u2028é😀";

TEST(JSONDecoding, ReadsBackWhatTheEncoderWrote) {
  // kOdd is placed in the fingerprint and the nonce, so escaped text passes through more than one
  // signing field.
  SigningFields sf{"SHA256:" + kOdd, "ssh-ed25519", "c2ln+/==", kOdd};
  auto got_sf = DecodeSigningFields(EncodeSigningFields(sf));
  ASSERT_TRUE(got_sf) << got_sf.error().text;
  EXPECT_EQ(sf, *got_sf);

  RegisterRequest reg;
  reg.JSON = {kOdd + "@example.com", "AAAA", "n-1"};
  auto got_reg = DecodeRegisterRequestJSON(*reg.GetFieldsJSON());
  ASSERT_TRUE(got_reg) << got_reg.error().text;
  EXPECT_EQ(reg.JSON.Email, got_reg->Email);
  EXPECT_EQ(reg.JSON.PublicKey, got_reg->PublicKey);
  EXPECT_EQ(reg.JSON.Nonce, got_reg->Nonce);

  UpdateRequest update;
  // An empty nonce must still come back as a present key holding an empty string, not as a missing
  // key.
  update.JSON = {"old@example.com", kOdd, ""};
  auto got_update = DecodeUpdateRequestJSON(*update.GetFieldsJSON());
  ASSERT_TRUE(got_update) << got_update.error().text;
  EXPECT_EQ(update.JSON.CurrentEmail, got_update->CurrentEmail);
  EXPECT_EQ(update.JSON.NewEmail, got_update->NewEmail);
  EXPECT_EQ("", got_update->Nonce);

  ChangeKeyRequest change;
  change.JSON = {kOdd, "QUJD", "n-3"};
  auto got_change = DecodeChangeKeyRequestJSON(*change.GetFieldsJSON());
  ASSERT_TRUE(got_change) << got_change.error().text;
  // ChangeKeyRequestJSON's Email is written and read under current_email, so this also checks that
  // key mapping.
  EXPECT_EQ(change.JSON.Email, got_change->Email);
  EXPECT_EQ(change.JSON.NewPublicKey, got_change->NewPublicKey);
  EXPECT_EQ("n-3", got_change->Nonce);
}

TEST(JSONDecoding, RefusesAnythingButAnObjectOfTheRecordsStrings) {
  struct Case {
    std::string json;
    std::string want;
  };
  // An empty text, an array, an unterminated object and an object holding the byte 0xFF inside a
  // string all fail the object check. The remaining cases are objects, and each expects the first
  // failing key in record order.
  const Case cases[] = {
      {"", "request part is not a JSON object"},
      {R"(["email","public_key","nonce"])", "request part is not a JSON object"},
      {R"({"email":"a@b","public_key":"AAAA","nonce":"n")", "request part is not a JSON object"},
      {"{\"email\":\"\xff@b\",\"public_key\":\"AAAA\",\"nonce\":\"n\"}",
       "request part is not a JSON object"},
      {R"({"email":"a@b","public_key":"AAAA"})", "request part lacks the string \"nonce\""},
      {R"({"email":1,"public_key":"AAAA","nonce":"n"})", "request part lacks the string \"email\""},
      {R"({"email":"a@b","public_key":null,"nonce":"n"})",
       "request part lacks the string \"public_key\""},
      {R"({"Email":"a@b","public_key":"AAAA","nonce":"n"})",
       "request part lacks the string \"email\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto got = DecodeRegisterRequestJSON(c.json);
    ASSERT_FALSE(got);
    EXPECT_EQ(ErrorCode::kMalformed, got.error().code);
    EXPECT_EQ(c.want, got.error().text);
  }
  // Keys of no record are ignored.
  auto extra = DecodeChangeKeyRequestJSON(
      R"({"current_email":"a@b","new_public_key":"AAAA","nonce":"n","x":[1]})");
  // The extra key "x" holds a non-string value, and it still does not cause a failure.
  ASSERT_TRUE(extra);
  EXPECT_EQ("a@b", extra->Email);
}

}  // namespace
}  // namespace vintu::requests
