// The HTTPS front of the server: TLS, deadlines and limits, routes and the
// request log around the endpoints, event-driven so that idle or slow
// clients hold no thread.
//   - TLS 1.2 or later with the given PEM certificate chain and key.
//   - One request per connection. The TLS handshake must end within
//     HandshakeTimeout of the connection, and the whole request head and
//     body must arrive within RequestTimeout of the handshake's end;
//     otherwise the connection is closed. The answer must be written within
//     WriteTimeout.
//   - At most MaxConnectionsPerAddress open connections per client address
//     (the trusted proxy excepted) and MaxConnections in all; connections
//     beyond are closed at once.
//   - Request heads over 8 KiB are refused with 431; bodies over their
//     route's limit with 413, reading no more than the limit into memory (a
//     declared length over the limit plus 1 MiB is refused before any of it
//     is read; up to that, the rest is read and dropped so that the client
//     sees the answer). Unknown routes are answered 404 without reading the
//     body.
//   - Endpoints run on a pool of Workers threads, never on the threads that
//     read and write connections.
//   - One request log line per answered request (LogRequest), naming the
//     client: the peer address, or for requests from TrustedProxy the last
//     address of its X-Forwarded-For header. Forwarded headers from anyone
//     else are ignored.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "server/endpoints.h"
#include "types/error.h"

namespace vintu::server {

struct ServerLimits {
  std::chrono::milliseconds HandshakeTimeout{5000};
  std::chrono::milliseconds RequestTimeout{10000};
  std::chrono::milliseconds WriteTimeout{10000};
  size_t Workers = 8;
  size_t MaxConnectionsPerAddress = 32;
  size_t MaxConnections = 10000;
  std::string TrustedProxy;  // an IP address, or "" for none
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

  // Serves until Stop; requests whose heads and bodies have arrived are
  // answered first, connections still sending theirs are closed.
  // REQUIRES: Bind succeeded.
  void Serve();

  // Makes Serve return; callable from any thread, also before Serve.
  void Stop();

  struct State;

 private:
  HttpServer() = default;

  std::shared_ptr<State> state_;
};

}  // namespace vintu::server
