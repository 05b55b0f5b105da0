// The HTTPS front of the server: TLS, limits, routes and the request log
// around the endpoints.
//   - TLS 1.2 or later with the given PEM certificate chain and key.
//   - One request per connection; reads and writes time out per connection.
//   - Request bodies over kMaxBodyBytes are refused with 413, reading no more
//     than the limit into memory (a declared length over 1 MiB is refused
//     before any of it is read).
//   - A bounded worker pool (WorkerPool).
//   - One request log line per answered request (LogRequest).
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "server/endpoints.h"
#include "types/error.h"

namespace httplib {
class SSLServer;
}  // namespace httplib

namespace vintu::server {

struct ServerLimits {
  std::chrono::seconds ReadTimeout{10};
  std::chrono::seconds WriteTimeout{10};
  size_t Workers = 8;
  size_t MaxWaiting = 64;  // accepted connections waiting for a worker
};

class HttpServer {
 public:
  // Loads the certificate chain and key. Unreadable or mismatched:
  // error "cannot load the TLS certificate or key: <reason>".
  static Result<std::unique_ptr<HttpServer>> Create(const std::string& cert_file,
                                                    const std::string& key_file,
                                                    EndpointContext ctx, ServerLimits limits);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds `host`:`port` (port 0: a free port) and returns the bound port.
  Result<int> Bind(const std::string& host, int port);

  // Serves until Stop; requests already accepted are answered first.
  // REQUIRES: Bind succeeded.
  void Serve();

  // Makes Serve return; callable from any thread, also before Serve.
  void Stop();

 private:
  HttpServer() = default;

  std::unique_ptr<httplib::SSLServer> server_;
  EndpointContext ctx_;
  ServerLimits limits_;
};

}  // namespace vintu::server
