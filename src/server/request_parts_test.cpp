/*
 * Table-driven tests of the three request checks. Nonces are built with UuidV7At at exact offsets
 * from a fixed now, so each edge of the window can be hit to the second. Each refused case checks
 * both the error code and the exact error text.
 */
#include "server/request_parts.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "types/uuid.h"

namespace vintu::server {
namespace {

// A version-7 nonce made `offset` from `now`.
std::string NonceMadeAt(std::time_t now, std::chrono::seconds offset) {
  // The time given to UuidV7At is in milliseconds, so whole-second offsets land exactly on the
  // window edges.
  return UuidV7At(UnixMillis(std::chrono::seconds(now) + offset));
}

TEST(CheckNonce, AcceptsVersion7UuidsOfTheWindowOnly) {
  using std::chrono::seconds;
  const std::time_t now = 1765843200;
  const seconds day{86400};
  // The accepted offsets include both inclusive edges: exactly one day old and exactly kClockSkew
  // ahead.
  for (seconds offset : {seconds(0), -day + seconds(1), -day, kClockSkew, seconds(-1)}) {
    SCOPED_TRACE(offset.count());
    EXPECT_TRUE(CheckNonce(NonceMadeAt(now, offset), now, day));
  }
  struct Case {
    std::string nonce;
    ErrorCode code;
    const char* want;
  };
  // Each case is refused for a single reason: empty, not a UUID, a UUID of the wrong version,
  // trailing junk, one second too old, or one second too far ahead.
  const Case cases[] = {
      {"", ErrorCode::kMalformed, "missing nonce"},
      {"n1", ErrorCode::kMalformed, "invalid nonce"},
      {"0b5c1f6e-2d9a-4c8e-9f3b-7a1d2e4c6b8a", ErrorCode::kMalformed, "invalid nonce"},  // version 4
      {NonceMadeAt(now, seconds(0)) + " ", ErrorCode::kMalformed, "invalid nonce"},
      {NonceMadeAt(now, -day - seconds(1)), ErrorCode::kNonceUsed, "nonce expired"},
      {NonceMadeAt(now, kClockSkew + seconds(1)), ErrorCode::kNonceUsed, "nonce is from the future"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nonce);
    auto got = CheckNonce(c.nonce, now, day);
    ASSERT_FALSE(got);
    EXPECT_EQ(c.code, got.error().code);
    EXPECT_EQ(c.want, got.error().text);
  }
}

TEST(CheckEmail, AcceptsWhatTheStandardsAllowOnTheWire) {
  const std::string local64(64, 'l');
  const std::string label63(63, 'd');
  // 64 + 1 + 189 = 254 bytes.
  const std::string longest = local64 + "@" + label63 + "." + label63 + "." + std::string(61, 'd');
  ASSERT_EQ(254u, longest.size());
  for (const std::string& email :
       {std::string("a@b"), std::string("a&b@example.com"), std::string("\xc3\xa9@example.com"),
        std::string("first.last+tag@sub-domain.example.org"), std::string("a/b=c?d@x"),
        std::string("Alice@Example.COM"), longest}) {
    EXPECT_TRUE(CheckEmail(email)) << email;
  }
  // The refused addresses cover a missing part, dots at the ends or doubled, bytes outside atext
  // (backslash, space, a NUL kept by the explicit length 4), a second "@", a quoted local part, an
  // address literal, bad hyphens and empty labels, and inputs one byte over each length limit.
  for (const std::string& email :
       {std::string(""), std::string("ab"), std::string("@b"), std::string("a@"),
        std::string(".a@b"), std::string("a.@b"), std::string("a..b@c"), std::string("a\\b@c"),
        std::string("a b@c"), std::string("a\0@b", 4), std::string("a@b@c"),
        std::string("\"a\"@b"), std::string("a@[127.0.0.1]"), std::string("a@-b.c"),
        std::string("a@b-.c"), std::string("a@b..c"), std::string("a@b.c."), std::string("a@b_c"),
        std::string(65, 'l') + "@b", "a@" + std::string(64, 'd'), longest + "d",
        std::string(250, 'a') + "@b.cd", std::string(64, 'a') + "@" + std::string(255, 'd')}) {
    SCOPED_TRACE(email);
    auto got = CheckEmail(email);
    ASSERT_FALSE(got);
    EXPECT_EQ(ErrorCode::kMalformed, got.error().code);
    EXPECT_EQ("invalid e-mail address", got.error().text);
  }
}

TEST(ParseSignedQuery, NeedsEachParameterOnceAndNotEmpty) {
  // The "other" parameter shows that names outside the four signing fields are ignored.
  std::multimap<std::string, std::string> params = {{"fingerprint", "SHA256:f"},
                                                    {"nonce", "n"},
                                                    {"signature", "c2ln"},
                                                    {"signatureType", "ssh-ed25519"},
                                                    {"other", "ignored"}};
  auto got = ParseSignedQuery(params);
  ASSERT_TRUE(got) << got.error().text;
  EXPECT_EQ((requests::SigningFields{"SHA256:f", "ssh-ed25519", "c2ln", "n"}), *got);

  // Each variant breaks one rule: a repeated nonce, an absent signatureType, an empty signature.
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
  // The expected text names the parameter that broke the rule, quoted.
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
