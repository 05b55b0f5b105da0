// An HTTPS server of the test's own on 127.0.0.1 (a free port), with a
// certificate made for the run: it records every request and answers each
// with the reply set by the test. Clients trust it through SSL_CERT_FILE.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testutil/scoped_temp_dir.h"

namespace httplib {
class SSLServer;
}  // namespace httplib

namespace vintu::testutil {

struct RecordedRequest {
  std::string Method;
  std::string Target;  // path and query as sent
  std::vector<std::pair<std::string, std::string>> Headers;
  std::string Body;

  // The value of the first header named `name` (any case), "" when none.
  std::string Header(const std::string& name) const;
};

struct Reply {
  int Status = 200;
  std::string Body;
  std::chrono::milliseconds Delay{0};  // waited before answering
  // A type the server compresses (text/*, JSON) is sent compressed when the
  // client accepts it; others, such as application/octet-stream, as they are.
  std::string ContentType = "text/plain";
};

class TestHTTPSServer {
 public:
  TestHTTPSServer();
  ~TestHTTPSServer();
  TestHTTPSServer(const TestHTTPSServer&) = delete;
  TestHTTPSServer& operator=(const TestHTTPSServer&) = delete;

  // "https://127.0.0.1:<port>"
  std::string BaseURL() const;
  // The server's certificate (self-signed, for 127.0.0.1 and localhost).
  const std::string& CertFile() const { return cert_; }

  void SetReply(const Reply& reply);
  std::vector<RecordedRequest> Requests() const;

 private:
  ScopedTempDir dir_;
  std::string cert_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mu_;
  Reply reply_;
  std::vector<RecordedRequest> requests_;
};

// "https://127.0.0.1:<port>" where nothing listens.
std::string ClosedPortURL();

}  // namespace vintu::testutil
