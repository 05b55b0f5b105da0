/*
 * Checks that ParseQuery percent-decodes names and values, reads "+" as a space, keeps both values
 * of a repeated name in order, and gives empty values for a bare name or "name=".
 */
#include "server/query_string.h"

#include <gtest/gtest.h>

namespace vintu::server {
namespace {

TEST(ParseQuery, DecodesNamesAndValuesAsFormsAndSignedQueriesWriteThem) {
  auto params = ParseQuery("fingerprint=SHA256%3Aab%2B%2F%3D&nonce=n&a+b=c+d&flag&empty=&nonce=m");
  std::multimap<std::string, std::string> want = {{"fingerprint", "SHA256:ab+/="},
                                                  {"nonce", "n"},
                                                  {"nonce", "m"},
                                                  {"a b", "c d"},
                                                  {"flag", ""},
                                                  {"empty", ""}};
  EXPECT_EQ(want, params);
  // An empty query yields no parameters at all.
  EXPECT_TRUE(ParseQuery("").empty());
}

}  // namespace
}  // namespace vintu::server
