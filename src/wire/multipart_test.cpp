#include "wire/multipart.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace vintu::wire {
namespace {

const std::string kMixedBoundary(60, 'a');
const std::string kMixedType = "multipart/mixed; boundary=\"" + kMixedBoundary + "\"";

// A body laid out exactly as the client writes it.
std::string MixedBody(const std::vector<std::string>& parts, const std::string& b = kMixedBoundary) {
  std::string body;
  for (size_t i = 0; i < parts.size(); ++i) {
    body += (i == 0 ? "--" : "\r\n--") + b + "\r\nContent-Type: application/json\r\n\r\n" + parts[i];
  }
  return body + "\r\n--" + b + "--\r\n";
}

TEST(ParseMultipart, SplitsTheClientLayoutIntoItsParts) {
  const std::string json = R"({"email":"a@b.c","public_key":"AAAA","nonce":""})";
  const std::string sig = R"({"fingerprint":"SHA256:x","signature_type":"ssh-ed25519","signature":"c2ln","nonce":""})";
  std::string two = MixedBody({json, sig});
  auto got = ParseMultipart(kMixedType, two, 3);
  ASSERT_TRUE(got) << got.error().text;
  EXPECT_EQ((std::vector<std::string_view>{json, sig}), *got);

  // Three parts, a part whose content holds line breaks and dashes, empty content.
  std::string three = MixedBody({"{}\r\n--not-the-boundary\r\n", "", "x"});
  got = ParseMultipart(kMixedType, three, 3);
  ASSERT_TRUE(got) << got.error().text;
  EXPECT_EQ((std::vector<std::string_view>{"{}\r\n--not-the-boundary\r\n", "", "x"}), *got);
}

TEST(ParseMultipart, AcceptsTheContentTypeVariantsOfTheStandard) {
  std::string body = MixedBody({"{}", "{}"}, "b1");
  for (const char* type : {"multipart/mixed; boundary=\"b1\"", "multipart/mixed; boundary=b1",
                           "Multipart/Mixed;BOUNDARY=b1", "multipart/mixed ; boundary = \"b1\""}) {
    SCOPED_TRACE(type);
    auto got = ParseMultipart(type, body, 2);
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(2u, got->size());
  }
  // Without the final line end after the closing delimiter.
  std::string bare = body.substr(0, body.size() - 2);
  EXPECT_TRUE(ParseMultipart("multipart/mixed; boundary=b1", bare, 2));
}

TEST(ParseMultipart, RejectsMalformedBodiesAsMalformed) {
  const std::string good = MixedBody({"{\"a\":1}", "{\"b\":2}"});
  struct Case {
    const char* name;
    std::string type;
    std::string body;
  };
  const std::string b = kMixedBoundary;
  std::vector<Case> cases = {
      {"empty body", kMixedType, ""},
      {"garbage", kMixedType, "hello world"},
      {"truncated in the last part", kMixedType, good.substr(0, good.size() - 20)},
      {"truncated before the closing dashes", kMixedType, good.substr(0, good.size() - 4)},
      {"truncated after the first header", kMixedType, good.substr(0, 70 + 34)},
      {"no closing delimiter", kMixedType, "--" + b + "\r\nContent-Type: application/json\r\n\r\n{}"},
      {"preamble", kMixedType, "hi\r\n" + good},
      {"epilogue", kMixedType, good + "more"},
      {"second header", kMixedType,
       "--" + b + "\r\nContent-Type: application/json\r\nX-Other: 1\r\n\r\n{}\r\n--" + b + "--\r\n"},
      {"no header", kMixedType, "--" + b + "\r\n\r\n{}\r\n--" + b + "--\r\n"},
      {"other content type", kMixedType,
       "--" + b + "\r\nContent-Type: text/plain\r\n\r\n{}\r\n--" + b + "--\r\n"},
      {"bare line feeds", kMixedType,
       "--" + b + "\nContent-Type: application/json\n\n{}\n--" + b + "--\n"},
      {"junk after a delimiter", kMixedType,
       "--" + b + "\r\nContent-Type: application/json\r\n\r\n{}\r\n--" + b + "x--\r\n"},
      {"too many parts", kMixedType, MixedBody({"1", "2", "3", "4"})},
      {"other boundary in the body", kMixedType, MixedBody({"{}", "{}"}, "zzz")},
      {"not multipart", "application/json", good},
      {"form data", "multipart/form-data; boundary=\"" + b + "\"", good},
      {"no boundary parameter", "multipart/mixed", good},
      {"empty boundary", "multipart/mixed; boundary=\"\"", good},
      {"boundary too long", "multipart/mixed; boundary=" + std::string(71, 'a'), good},
      {"boundary with a control character", "multipart/mixed; boundary=\"a\nb\"", good},
      {"oversized", kMixedType, MixedBody({std::string(kMaxBodyBytes, ' '), "{}"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = ParseMultipart(c.type, c.body, 3);
    ASSERT_FALSE(got);
    EXPECT_EQ(ErrorCode::kMalformed, got.error().code);
  }
}

// The views of a parse, as strings that outlive the parsed bytes.
std::vector<std::string> Copies(const std::vector<std::string_view>& parts) {
  return {parts.begin(), parts.end()};
}

std::string MixedType(const std::string& boundary) {
  return "multipart/mixed; boundary=\"" + boundary + "\"";
}

// Parts as the signed requests carry them, and the text that could be
// mistaken for framing.
const std::vector<std::string> kParts = {
    R"({"email":"zoë@example.com","summary":"Café ☕"})",
    "{\"name\":\"Zo\xc3\xab \xe2\x98\x95 \xf0\x9f\x93\x85\"}",
    "",
    "{}\r\n--not-the-boundary\r\n\r\n--",
};

// The writer's output is the layout the reader accepts, and reading it gives
// the parts written, whatever their number.
TEST(MultipartWriter, WhatItWritesParsesIntoTheSameParts) {
  auto random = NewBoundary();
  ASSERT_TRUE(random) << random.error().text;
  for (const std::string& boundary : {*random, std::string("b1"), kMixedBoundary}) {
    for (size_t count = 1; count <= kParts.size(); ++count) {
      SCOPED_TRACE(boundary + " with " + std::to_string(count) + " parts");
      std::vector<std::string> parts(kParts.begin(), kParts.begin() + count);
      std::string body;
      MultipartWriter writer(&body, boundary);
      for (const std::string& part : parts) writer.WritePart("application/json", part);
      writer.Close();
      EXPECT_EQ(MixedBody(parts, boundary), body);

      auto got = ParseMultipart(MixedType(writer.Boundary()), body, count);
      ASSERT_TRUE(got) << got.error().text;
      EXPECT_EQ(parts, Copies(*got));
    }
  }
}

TEST(ParseMultipart, NeverReadsPastTheEndOfAnyPrefix) {
  // Every truncation of a written body is refused, and none is read past
  // its end: each prefix sits in a buffer of its own exact size, so that
  // the address sanitizer catches a read beyond it. The one exception is
  // the body without its optional final line end, which is whole.
  std::string body;
  MultipartWriter writer(&body, kMixedBoundary);
  for (const std::string& part : kParts) writer.WritePart("application/json", part);
  writer.Close();
  const std::string type = MixedType(kMixedBoundary);
  for (size_t n = 0; n < body.size(); ++n) {
    SCOPED_TRACE(n);
    auto prefix = std::make_unique<char[]>(n);
    body.copy(prefix.get(), n);
    auto got = ParseMultipart(type, std::string_view(prefix.get(), n), kParts.size());
    if (n == body.size() - 2) {
      ASSERT_TRUE(got) << got.error().text;
      EXPECT_EQ(kParts, Copies(*got));
      continue;
    }
    ASSERT_FALSE(got);
    EXPECT_EQ(ErrorCode::kMalformed, got.error().code);
  }
}

}  // namespace
}  // namespace vintu::wire
