/*
 * Checks ParseListenAddress on valid addresses, from port 0 to 65535 and with a bracketed IPv6
 * host, and on malformed ones, which must each fail with kMalformed quoting the input.
 */
#include "server/listen_address.h"

#include <gtest/gtest.h>

namespace vintu::server {
namespace {

TEST(ParseListenAddress, ReadsHostAndPort) {
  struct Case {
    const char* text;
    const char* host;
    int port;
  };
  for (const Case& c : {Case{"127.0.0.1:8443", "127.0.0.1", 8443}, Case{"localhost:0", "localhost", 0},
                        Case{"[::1]:65535", "::1", 65535}}) {
    SCOPED_TRACE(c.text);
    auto got = ParseListenAddress(c.text);
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(c.host, got->Host);
    EXPECT_EQ(c.port, got->Port);
  }
}

TEST(ParseListenAddress, RejectsIncompleteAddresses) {
  // Covers no colon, an empty host or port, ports out of range or with trailing text, and IPv6
  // hosts that are unbracketed or empty.
  for (const char* text : {"", "127.0.0.1", ":8443", "127.0.0.1:", "127.0.0.1:65536", "127.0.0.1:-1",
                           "127.0.0.1:84x", "::1:8443", "[]:1"}) {
    SCOPED_TRACE(text);
    auto got = ParseListenAddress(text);
    ASSERT_FALSE(got);
    EXPECT_EQ(ErrorCode::kMalformed, got.error().code);
    EXPECT_EQ(std::string("invalid listen address \"") + text + "\"", got.error().text);
  }
}

}  // namespace
}  // namespace vintu::server
