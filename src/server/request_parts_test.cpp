#include "server/request_parts.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vintu::server {
namespace {

TEST(CheckNonce, AcceptsShortPrintableTextOnly) {
  for (const std::string& nonce : std::vector<std::string>{"0b5c1f6e-2d9a-4c8e-9f3b-7a1d2e4c6b8a",
                                                           "x", std::string(128, 'n')}) {
    EXPECT_TRUE(CheckNonce(nonce)) << nonce;
  }
  struct Case {
    std::string nonce;
    const char* want;
  };
  const Case cases[] = {
      {"", "missing nonce"},
      {std::string(129, 'n'), "invalid nonce"},
      {"a b", "invalid nonce"},
      {std::string("a\0b", 3), "invalid nonce"},
      {"caf\xc3\xa9", "invalid nonce"},
      {"a\nb", "invalid nonce"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nonce);
    auto got = CheckNonce(c.nonce);
    ASSERT_FALSE(got);
    EXPECT_EQ(ErrorCode::kMalformed, got.error().code);
    EXPECT_EQ(c.want, got.error().text);
  }
}

TEST(CheckEmail, RefusesAddressesThatCannotNameACalendarFile) {
  for (const char* email : {"a@b", "a&b@example.com", "\xc3\xa9@example.com"}) {
    EXPECT_TRUE(CheckEmail(email)) << email;
  }
  for (std::string email :
       {std::string(""), std::string("ab"), std::string("@b"), std::string("a@"),
        std::string(".a@b"), std::string("a/b@c"), std::string("a\\b@c"), std::string("a b@c"),
        std::string("a\0@b", 4), std::string(250, 'a') + "@b.cd"}) {
    SCOPED_TRACE(email);
    auto got = CheckEmail(email);
    ASSERT_FALSE(got);
    EXPECT_EQ("invalid e-mail address", got.error().text);
  }
}

TEST(ParseSignedQuery, NeedsEachParameterOnceAndNotEmpty) {
  std::multimap<std::string, std::string> params = {{"fingerprint", "SHA256:f"},
                                                    {"nonce", "n"},
                                                    {"signature", "c2ln"},
                                                    {"signatureType", "ssh-ed25519"},
                                                    {"other", "ignored"}};
  auto got = ParseSignedQuery(params);
  ASSERT_TRUE(got) << got.error().text;
  EXPECT_EQ((requests::SigningFields{"SHA256:f", "ssh-ed25519", "c2ln", "n"}), *got);

  auto twice = params;
  twice.emplace("nonce", "m");
  auto missing = params;
  missing.erase("signatureType");
  auto empty = params;
  empty.find("signature")->second = "";
  struct Case {
    std::multimap<std::string, std::string> params;
    const char* want;
  };
  const Case cases[] = {
      {twice, "query needs exactly one non-empty \"nonce\""},
      {missing, "query needs exactly one non-empty \"signatureType\""},
      {empty, "query needs exactly one non-empty \"signature\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    auto refused = ParseSignedQuery(c.params);
    ASSERT_FALSE(refused);
    EXPECT_EQ(ErrorCode::kMalformed, refused.error().code);
    EXPECT_EQ(c.want, refused.error().text);
  }
}

}  // namespace
}  // namespace vintu::server
