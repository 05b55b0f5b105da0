// End-to-end tests of the vintu-server binary over HTTPS on loopback: routes
// and statuses, body limits, the request log and shutdown on signals.
#include <signal.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "server/storage/storage.h"
#include "testutil/scoped_temp_dir.h"
#include "testutil/server_process.h"
#include "testutil/signed_requests.h"

namespace vintu {
namespace {

// A 60-character boundary of 'b's: Body writes it between the parts and kMultipart names it in the
// content type, so both must use the same string.
const std::string kBoundary(60, 'b');
const std::string kMultipart = "multipart/mixed; boundary=\"" + kBoundary + "\"";

// Builds a multipart/mixed body in which only the first delimiter lacks a leading CRLF, each part
// gets a JSON content-type header, and a closing "--" delimiter ends it. Two parts P1 and P2 give
// "--B\r\nContent-Type: application/json\r\n\r\nP1\r\n--B\r\n…P2\r\n--B--\r\n".
std::string Body(const std::vector<std::string>& parts) {
  std::string body;
  for (size_t i = 0; i < parts.size(); ++i) {
    body += (i == 0 ? "--" : "\r\n--") + kBoundary + "\r\nContent-Type: application/json\r\n\r\n" + parts[i];
  }
  return body + "\r\n--" + kBoundary + "--\r\n";
}

// The signature part of a body, for the given fingerprint, with a fixed signature value and an
// empty nonce; Signing("") gives a part whose fingerprint is empty.
std::string Signing(const std::string& fingerprint) {
  return R"({"fingerprint":")" + fingerprint +
         R"(","signature_type":"ssh-ed25519","signature":"U0VDUkVUU0lH","nonce":""})";
}

// Alice is written straight into storage in SetUp, so the "known key" cases find her fingerprint
// while their fixed signature still has to fail verification.
const server::storage::Account kAlice{"alice@example.com", "SHA256:alice", "QUxJQ0U="};

class E2EServer : public testing::Test {
 protected:
  // A write to a connection the server has closed is an error, not the end of the tests.
  static void SetUpTestSuite() { signal(SIGPIPE, SIG_IGN); }

  // Each test gets a fresh certificate, a database holding only alice, and its own server process
  // with two workers, all under a temporary directory.
  void SetUp() override {
    ASSERT_TRUE(testutil::MakeDevCert(dir_.File("certs")));
    auto accounts = server::storage::OpenStorage(db(), 1);
    ASSERT_TRUE(accounts) << accounts.error().text;
    ASSERT_TRUE((*accounts)->Register(kAlice, {}));
    auto server = testutil::ServerProcess::Start(
        {"--cert", dir_.File("certs/server.pem"), "--key", dir_.File("certs/server.key"), "--db",
         db(), "--calendar", dir_.path(), "--workers", "2"});
    ASSERT_TRUE(server) << server.error().text;
    server_ = std::move(*server);
  }

  // The same database file is opened by SetUp, by the server and again by the route test after its
  // requests.
  std::string db() const { return dir_.File("accounts.db"); }

  // A client that trusts only the run's CA and checks the server's name.
  std::unique_ptr<httplib::SSLClient> Client() const {
    auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", server_->port());
    client->set_ca_cert_path(dir_.File("certs/ca.pem").c_str());
    client->enable_server_certificate_verification(true);
    client->set_read_timeout(20, 0);
    return client;
  }

  // A missing response becomes the negated httplib error code, so a transport failure shows as a
  // negative number and can never equal an expected HTTP status.
  int Status(const httplib::Result& r) const { return r ? r->status : -static_cast<int>(r.error()); }

  testutil::ScopedTempDir dir_;
  std::unique_ptr<testutil::ServerProcess> server_;
};

TEST_F(E2EServer, RoutesAnswerWithTheirStatuses) {
  const std::string n1 = testutil::FreshNonce();
  const std::string unknown_query = "nonce=" + testutil::FreshNonce() +
                                    "&fingerprint=SHA256%3Aunknown&signature=U0VDUkVUU0lH&signatureType=ssh-ed25519";
  const std::string alice_query =
      "nonce=" + n1 + "&fingerprint=SHA256%3Aalice&signature=U0VDUkVUU0lH&signatureType=ssh-ed25519";
  const std::string update =
      R"({"current_email":"alice@example.com","new_email":"eve@example.com","nonce":")" + n1 + R"("})";
  const std::string change_key =
      R"({"current_email":"alice@example.com","new_public_key":"RVZF","nonce":")" + n1 + R"("})";
  struct Case {
    const char* name;
    const char* method;
    std::string path;
    std::string body;
    std::string type;
    int status;
  };
  // Each case names its expected status. The limit pair shows the size check: 64 KiB of
  // non-multipart text passes the size check and fails parsing with 400, while one byte more is
  // refused with 413 before parsing.
  std::vector<Case> cases = {
      {"page without query", "GET", "/calendar", "", "", 400},
      {"wait without query", "GET", "/calendar_wait", "", "", 400},
      {"wait with a missing parameter", "GET", "/calendar_wait?nonce=a&fingerprint=b&signature=c", "", "", 400},
      {"page for an unknown key", "GET", "/calendar?" + unknown_query, "", "", 401},
      {"wait for an unknown key", "GET", "/calendar_wait?" + unknown_query, "", "", 401},
      {"wait for a known key, unverified", "GET", "/calendar_wait?" + alice_query, "", "", 401},
      {"register garbage", "POST", "/register", "hello", "text/plain", 400},
      {"register form data", "POST", "/register", "x", "multipart/form-data; boundary=x", 400},
      {"register, unverified", "POST", "/register",
       Body({R"({"email":"eve@example.com","public_key":"RVZF","nonce":")" + n1 + R"("})", Signing("SHA256:x")}),
       kMultipart, 401},
      {"update for an unknown key", "POST", "/update", Body({update, Signing("SHA256:unknown")}), kMultipart, 401},
      {"update for a known key, unverified", "POST", "/update", Body({update, Signing("SHA256:alice")}), kMultipart, 401},
      {"key change with two parts", "POST", "/change_key", Body({change_key, Signing("SHA256:alice")}), kMultipart, 400},
      {"key change, unverified", "POST", "/change_key",
       Body({change_key, Signing("SHA256:alice"), Signing("")}), kMultipart, 401},
      {"upload to a page without query", "POST", "/calendar", "x", "multipart/form-data; boundary=x", 400},
      {"upload to the page of an unknown key", "POST", "/calendar?" + unknown_query, "x",
       "multipart/form-data; boundary=x", 401},
      {"unknown path", "GET", "/nope", "", "", 404},
      {"known path, other method", "GET", "/register", "", "", 404},
      {"post to an unknown path", "POST", "/nope", "x", "text/plain", 404},
      {"body of exactly the limit", "POST", "/register", std::string(64 * 1024, 'x'), kMultipart, 400},
      {"body over the limit", "POST", "/register", std::string(64 * 1024 + 1, 'x'), kMultipart, 413},
  };
  // One client serves every case in order; a case that ends the connection must not keep later
  // cases from their own answers.
  auto client = Client();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = std::string(c.method) == "GET" ? client->Get(c.path.c_str())
                                              : client->Post(c.path.c_str(), c.body, c.type.c_str());
    EXPECT_EQ(c.status, Status(got));
  }
  // Nothing unverified changed the accounts or used up the nonce.
  auto accounts = server::storage::OpenStorage(db(), 1);
  // Reopening storage after all cases checks that alice's email is unchanged and that n1, sent in
  // several rejected requests, can still be consumed once, so no failed verification spent it.
  ASSERT_TRUE(accounts);
  auto alice = (*accounts)->FindByFingerprint(kAlice.Fingerprint);
  ASSERT_TRUE(alice);
  EXPECT_EQ(kAlice.Email, alice->Email);
  EXPECT_TRUE((*accounts)->Consume({n1}));
}

// The body has no declared length and is sent in chunks, so the server has to count bytes as they
// arrive to refuse it.
TEST_F(E2EServer, ChunkedBodiesOverTheLimitAre413) {
  auto client = Client();
  const std::string chunk(8 * 1024, 'x');
  size_t sent = 0;
  auto got = client->Post(
      "/update",
      [&](size_t, httplib::DataSink& sink) {
        // After 40 chunks of 8 KiB (327,680 bytes, five times the 64 KiB limit) the body ends; a
        // failed write, once the server has answered and closed, also stops the provider.
        if (sent >= 40) {
          sink.done();
          return true;
        }
        ++sent;
        return sink.write(chunk.data(), chunk.size());
      },
      kMultipart.c_str());
  EXPECT_EQ(413, Status(got));
}

TEST_F(E2EServer, LogsOneLinePerRequestWithoutSecretsAndStopsOnSignals) {
  auto client = Client();
  // The markers in query and body stand where a nonce, fingerprint, signature and email would be;
  // none may reach the log.
  client->Get(
      "/calendar_wait?nonce=SECRETNONCE&fingerprint=SHA256%3ASECRETFP&signature=SECRETSIG&signatureType=ssh-ed25519");
  client->Post("/update",
               Body({R"({"current_email":"SECRETMAIL","new_email":"x@y.z","nonce":"SECRETNONCE"})",
                     Signing("SHA256:SECRETFP")}),
               kMultipart.c_str());
  // Stop sends the signal and returns the exit status, and the log is read only after the process
  // has ended, so it holds every line.
  EXPECT_EQ(0, server_->Stop(SIGTERM));
  std::string log = server_->Log();
  EXPECT_NE(std::string::npos, log.find("INF request method=GET path=/calendar_wait status=400 duration="))
      << log;
  EXPECT_NE(std::string::npos, log.find("INF request method=POST path=/update status=400 duration="))
      << log;
  // Each request line ends with the duration in milliseconds followed by the client address.
  EXPECT_NE(std::string::npos, log.find("ms client=127.0.0.1\n")) << log;
  EXPECT_NE(std::string::npos, log.find("INF stopping signal=TERM")) << log;
  EXPECT_NE(std::string::npos, log.find("INF stopped")) << log;
  // Neither the markers nor the fixed signature value may appear anywhere in the log, request
  // lines included.
  EXPECT_EQ(std::string::npos, log.find("SECRET")) << log;
  EXPECT_EQ(std::string::npos, log.find("U0VDUkVUU0lH")) << log;
}

TEST_F(E2EServer, StopsCleanlyOnInterrupt) {
  // SIGINT must stop the server with status 0 just as SIGTERM does, and the signal's name is
  // logged.
  EXPECT_EQ(0, server_->Stop(SIGINT));
  EXPECT_NE(std::string::npos, server_->Log().find("INF stopping signal=INT"));
}

}  // namespace
}  // namespace vintu
