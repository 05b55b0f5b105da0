/*
 * Tests the client against a local HTTPS test server that records every request. Multipart bodies
 * are split back into their parts. The JSON part must match byte for byte, and the nonce must be a
 * version-7 UUID shared by every part. The signatures must verify against the signers' public
 * keys. The calendar query must list its parameters in name order. Failures of the exchange must
 * come back as errors with the documented wording: a timeout, an oversized body, an untrusted
 * certificate, a closed port and a plain http address. The two environment helpers are tested on
 * accepted and rejected values.
 */
#include "account/client/client.h"

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "signing/ssh/base64.h"
#include "signing/ssh/private_key.h"
#include "signing/requests/requests.h"
#include "testutil/https_server.h"
#include "testutil/scoped_env.h"
#include "testutil/scoped_temp_dir.h"
#include "testutil/ssh_tools.h"

namespace vintu::clients {
namespace {

namespace ssh = libs::ssh;
using testutil::MakeKey;
using testutil::ReadFile;
using testutil::RecordedRequest;
using testutil::Reply;
using testutil::ScopedEnv;
using testutil::ScopedTempDir;
using testutil::TestHTTPSServer;

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both keys are unprotected: key_ is ed25519 and new_key_ is ecdsa.
    key_ =
        *ssh::ParsePrivateKey(ReadFile(MakeKey(dir_.path(), "k", {"-t", "ed25519", "-N", ""})), "");
    new_key_ =
        *ssh::ParsePrivateKey(ReadFile(MakeKey(dir_.path(), "n", {"-t", "ecdsa", "-N", ""})), "");
  }

  VintuServerClient Client(ClientOptions options = {}) {
    // The base address always points at the test server, while the caller's other options, such as
    // the timeouts, are kept.
    options.BaseURL = server_.BaseURL();
    return NewVintuServerClient(options);
  }

  ScopedTempDir dir_;
  TestHTTPSServer server_;
  // Members are built in declaration order, so server_ exists, and so does its certificate file,
  // by the time SSL_CERT_FILE is set to that file.
  ScopedEnv trust_{"SSL_CERT_FILE", server_.CertFile().c_str()};
  ScopedEnv no_proxy_{"no_proxy", "127.0.0.1"};
  ssh::Signer key_;
  ssh::Signer new_key_;
};

// The bodies of the parts of a multipart body framed by `boundary`.
std::vector<std::string> Parts(const std::string& body, const std::string& boundary) {
  // For example, with boundary B, "--B\r\n" + head + "A" + "\r\n--B\r\n" + head + "S" +
  // "\r\n--B--\r\n" gives {"A", "S"}. Every part must carry exactly the JSON Content-Type header.
  std::vector<std::string> parts;
  const std::string head = "Content-Type: application/json\r\n\r\n";
  const std::string close = "\r\n--" + boundary + "--\r\n";
  // These checks are EXPECT rather than ASSERT, so a badly framed body is reported but splitting
  // still goes on.
  EXPECT_TRUE(body.ends_with(close));
  std::string rest = body.substr(0, body.size() - close.size());
  const std::string first = "--" + boundary + "\r\n" + head;
  EXPECT_TRUE(rest.starts_with(first));
  rest = rest.substr(first.size());
  const std::string next = "\r\n--" + boundary + "\r\n" + head;
  for (size_t at = rest.find(next); at != std::string::npos; at = rest.find(next)) {
    parts.push_back(rest.substr(0, at));
    rest = rest.substr(at + next.size());
  }
  parts.push_back(rest);
  return parts;
}

requests::SigningFields DecodeSigningFields(const std::string& text) {
  auto j = nlohmann::json::parse(text);
  // The initializer order fingerprint, signature_type, signature, nonce follows the order of the
  // SigningFields members.
  return {j["fingerprint"], j["signature_type"], j["signature"], j["nonce"]};
}

std::string BoundaryOf(const RecordedRequest& r) {
  std::smatch m;
  std::string type = r.Header("Content-Type");
  // The boundary must be exactly 60 lowercase hex characters inside double quotes.
  EXPECT_TRUE(std::regex_match(type, m, std::regex("multipart/mixed; boundary=\"([0-9a-f]{60})\"")))
      << type;
  return m[1].str();
}

// A version-7 UUID: the nonce of every signed request.
const std::regex kUUID("[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

TEST_F(ClientTest, RegisterPostsASignedBodyWithOneFreshNonce) {
  server_.SetReply({201, "created"});
  std::string pub = ssh::Base64Encode(key_.PublicKey.Blob);
  auto response = Client().Register("me@example.com", pub, key_);
  ASSERT_TRUE(response) << response.error().text;
  EXPECT_EQ(201, response->Status);
  EXPECT_EQ("created", response->Body);

  auto requests = server_.Requests();
  ASSERT_EQ(1u, requests.size());
  const RecordedRequest& r = requests[0];
  EXPECT_EQ("POST", r.Method);
  EXPECT_EQ("/register", r.Target);
  // The server must see no Expect header, so the client does not ask to continue before sending
  // the body.
  EXPECT_EQ("", r.Header("Expect"));
  auto parts = Parts(r.Body, BoundaryOf(r));
  ASSERT_EQ(2u, parts.size());
  auto json = nlohmann::json::parse(parts[0]);
  std::string nonce = json["nonce"];
  EXPECT_TRUE(std::regex_match(nonce, kUUID)) << nonce;
  // The JSON is compared byte for byte, with keys in the order email, public_key, nonce and no
  // whitespace, since the signature covers these exact bytes.
  EXPECT_EQ(R"({"email":"me@example.com","public_key":")" + pub + R"(","nonce":")" + nonce + "\"}",
            parts[0]);
  auto sf = DecodeSigningFields(parts[1]);
  EXPECT_EQ(nonce, sf.Nonce);
  EXPECT_EQ(ssh::Fingerprint(key_.PublicKey), sf.Fingerprint);
  // The signature in the second part must verify over the exact text of the first part.
  EXPECT_TRUE(requests::VerifySignature(parts[0], sf, key_.PublicKey));

  // Each request has its own nonce.
  ASSERT_TRUE(Client().Register("me@example.com", pub, key_));
  auto again = nlohmann::json::parse(
      Parts(server_.Requests()[1].Body, BoundaryOf(server_.Requests()[1]))[0]);
  EXPECT_NE(nonce, again["nonce"]);
}

TEST_F(ClientTest, UpdateAndChangeKeyPostTheirRecords) {
  server_.SetReply({409, "taken"});
  auto update = Client().Update("old@example.com", "new@example.com", key_);
  // A 409 still arrives as a Response, not as an error.
  ASSERT_TRUE(update);  // any status is an answer
  EXPECT_EQ(409, update->Status);
  EXPECT_EQ("taken", update->Body);
  auto change = Client().UpdateKey("old@example.com", key_, new_key_);
  ASSERT_TRUE(change);

  auto requests = server_.Requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ("/update", requests[0].Target);
  auto update_parts = Parts(requests[0].Body, BoundaryOf(requests[0]));
  ASSERT_EQ(2u, update_parts.size());
  std::string nonce = nlohmann::json::parse(update_parts[0])["nonce"];
  EXPECT_EQ(R"({"current_email":"old@example.com","new_email":"new@example.com","nonce":")" +
                nonce + "\"}",
            update_parts[0]);

  EXPECT_EQ("/change_key", requests[1].Target);
  auto parts = Parts(requests[1].Body, BoundaryOf(requests[1]));
  // change_key sends three parts: the JSON, then the old key's signing fields, then the new key's.
  ASSERT_EQ(3u, parts.size());
  std::string new_pub = ssh::Base64Encode(new_key_.PublicKey.Blob);
  auto old_sf = DecodeSigningFields(parts[1]);
  auto new_sf = DecodeSigningFields(parts[2]);
  EXPECT_EQ(R"({"current_email":"old@example.com","new_public_key":")" + new_pub +
                R"(","nonce":")" + old_sf.Nonce + "\"}",
            parts[0]);
  EXPECT_TRUE(std::regex_match(old_sf.Nonce, kUUID));
  EXPECT_EQ(old_sf.Nonce, new_sf.Nonce);
  // The new key's signing fields carry an empty fingerprint. Both signatures cover the same JSON
  // with the same nonce.
  EXPECT_EQ("", new_sf.Fingerprint);
  EXPECT_TRUE(requests::VerifySignature(parts[0], old_sf, key_.PublicKey));
  EXPECT_TRUE(requests::VerifySignature(parts[0], new_sf, new_key_.PublicKey));
}

TEST_F(ClientTest, CalendarWaitSendsTheSignedQueryInNameOrder) {
  server_.SetReply({200, "[]"});
  auto response = Client().CalendarWait(key_);
  ASSERT_TRUE(response) << response.error().text;
  EXPECT_EQ("[]", response->Body);
  auto r = server_.Requests().at(0);
  EXPECT_EQ("GET", r.Method);
  EXPECT_EQ("", r.Body);
  std::smatch m;
  // The query parameters come in name order: fingerprint, nonce, signature, signatureType. Values
  // are percent-encoded, so the ":" after SHA256 becomes %3A.
  ASSERT_TRUE(std::regex_match(
      r.Target, m,
      std::regex("/calendar_wait\\?fingerprint=SHA256%3A[A-Za-z0-9%]+&nonce=([0-9a-f-]{36})"
                 "&signature=([A-Za-z0-9%]+)&signatureType=ssh-ed25519")))
      << r.Target;
}

TEST_F(ClientTest, FailuresOfTheExchangeAreErrors) {
  const std::string url = server_.BaseURL() + "/update";
  {
    // The server waits 1500 ms before replying, well past the 300 ms PostTimeout set below.
    server_.SetReply({200, "", std::chrono::milliseconds(1500)});
    ClientOptions slow;
    slow.PostTimeout = std::chrono::milliseconds(300);
    auto timed_out = Client(slow).Update("a", "b", key_);
    ASSERT_FALSE(timed_out);
    EXPECT_TRUE(timed_out.error().text.starts_with("POST \"" + url + "\": "))
        << timed_out.error().text;
    EXPECT_NE(std::string::npos, timed_out.error().text.find("timed out"))
        << timed_out.error().text;
  }
  {
    // A 5 MiB body (5 << 20) is larger than the default MaxBody of 4194304 bytes.
    server_.SetReply({200, std::string(5 << 20, 'x')});
    auto huge = Client().Update("a", "b", key_);
    ASSERT_FALSE(huge);
    EXPECT_EQ("POST \"" + url + "\": response body exceeds 4194304 bytes", huge.error().text);
  }
  {
    // With /dev/null as the trust file and no CA bundle, the server's certificate cannot be
    // checked, and the error text names the certificate.
    ScopedEnv untrusted("SSL_CERT_FILE", "/dev/null");
    ScopedEnv no_bundle("CURL_CA_BUNDLE", nullptr);
    auto refused = Client().Update("a", "b", key_);
    ASSERT_FALSE(refused);
    EXPECT_NE(std::string::npos, refused.error().text.find("certificate")) << refused.error().text;
  }
  {
    ClientOptions down;
    down.BaseURL = testutil::ClosedPortURL();
    // Nothing listens on this port. The error still starts with the method and the full URL.
    auto unreachable = NewVintuServerClient(down).Register("a", "b", key_);
    ASSERT_FALSE(unreachable);
    EXPECT_TRUE(unreachable.error().text.starts_with("POST \"" + down.BaseURL + "/register\": "));
  }
  {
    ClientOptions plain;
    // An http address fails, and the error text mentions http.
    plain.BaseURL = "http://127.0.0.1:1";
    auto http = NewVintuServerClient(plain).Register("a", "b", key_);
    ASSERT_FALSE(http);
    EXPECT_NE(std::string::npos, http.error().text.find("http")) << http.error().text;
  }
}

TEST(ServerBaseURL, IsTheGivenServerOrTheDefault) {
  EXPECT_EQ("https://localhost:8443", ServerBaseURL(nullptr));
  EXPECT_EQ("https://localhost:8443", ServerBaseURL(""));
  // A server that is given is returned as it is, with no changes.
  EXPECT_EQ("https://accounts.example.org", ServerBaseURL("https://accounts.example.org"));
}

TEST(CalendarWaitTimeout, TheTestHookCanOnlyShortenTheWait) {
  using std::chrono::milliseconds;
  EXPECT_EQ(milliseconds(300000), CalendarWaitTimeout(nullptr));
  struct Case {
    const char* value;
    milliseconds timeout;
  };
  // Only whole numbers from 1 to 300000 are taken. Values of zero or less, values above the limit,
  // empty text, text with a suffix, text with a leading space and numbers that overflow all give
  // the default.
  for (const Case& c :
       {Case{"500", milliseconds(500)}, Case{"1", milliseconds(1)},
        Case{"300000", milliseconds(300000)}, Case{"300001", milliseconds(300000)},
        Case{"0", milliseconds(300000)}, Case{"-5", milliseconds(300000)},
        Case{"", milliseconds(300000)}, Case{"5s", milliseconds(300000)},
        Case{" 5", milliseconds(300000)}, Case{"99999999999999999999", milliseconds(300000)}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.timeout, CalendarWaitTimeout(c.value));
  }
}

}  // namespace
}  // namespace vintu::clients
