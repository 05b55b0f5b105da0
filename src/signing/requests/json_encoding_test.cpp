#include "signing/requests/json_encoding.h"

#include <string>

#include <gtest/gtest.h>

namespace vintu::requests {
namespace {

std::string Quoted(std::string_view text) {
  std::string out;
  AppendJSONString(&out, text);
  return out;
}

TEST(AppendJSONString, WritesTheEscapesSignersAndVerifiersAgreeOn) {
  struct Case {
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {"plain@example.com", R"("plain@example.com")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\n\r\t", R"("\n\r\t")"},
      {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
      {"<a href=x>&amp;", R"("\u003ca href=x\u003e\u0026amp;")"},
      {"\u2028\u2029", R"("\u2028\u2029")"},
      {"é€😀", "\"é€😀\""},
      {"\xff", R"("\ufffd")"},
      {"a\xc3(b", R"("a\ufffd(b")"},                          // lead byte without its continuation
      {"\xe0\x80\xaf", R"("\ufffd\ufffd\ufffd")"},            // overlong form
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},            // surrogate
      {"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},  // above U+10FFFF
      {"\xe2\x82", R"("\ufffd\ufffd")"},                      // cut short
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.want, Quoted(c.in));
  }
}

TEST(EncodeJSONObject, KeepsKeyOrderWithoutSpaces) {
  EXPECT_EQ(R"({"email":"a\u0026b@x.org","public_key":"AAAA","nonce":""})",
            EncodeJSONObject({{"email", "a&b@x.org"}, {"public_key", "AAAA"}, {"nonce", ""}}));
  // An empty field list must still produce the braces.
  EXPECT_EQ("{}", EncodeJSONObject({}));
}

}  // namespace
}  // namespace vintu::requests
