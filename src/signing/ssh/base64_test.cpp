/*
 * Checks that encoding round-trips inputs of every length modulo 3 and that malformed padding is
 * refused.
 */
#include "signing/ssh/base64.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vintu::libs::ssh {
namespace {

TEST(Base64, RoundTripsEveryPaddingLength) {
  for (const std::string& bytes :
       std::vector<std::string>{"", "f", "fo", "foo", "foob", std::string("\0\xff\x10", 3)}) {
    auto back = Base64Decode(Base64Encode(bytes));
    ASSERT_TRUE(back);
    EXPECT_EQ(bytes, *back);
  }
  EXPECT_EQ("Zm9vYg==", Base64Encode("foob"));
}

TEST(Base64, RefusesPaddingAnywhereButAtTheEnd) {
  // The failures include a missing '=' (length 7), '-' outside the alphabet, and '=' before the
  // end.
  for (const char* text : {"Zm9vYg=", "Zm9-Yg==", "Zg=a", "====", "Z===", "Zm=vYg==", "Zm9v=Yg="}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Base64Decode(text));
  }
}

}  // namespace
}  // namespace vintu::libs::ssh
