#include "server/http_server.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cctype>
#include <ctime>
#include <optional>

#include <fmt/format.h>
#include <httplib.h>

#include "server/multipart.h"
#include "server/request_log.h"
#include "server/request_parts.h"
#include "server/worker_pool.h"

namespace vintu::server {
namespace {

// Bodies up to this size, declared or chunked, are read and dropped before a
// 413, so the client sees the answer instead of a reset connection.
constexpr size_t kDrainLimit = 1024 * 1024;

void Apply(httplib::Response& res, const Reply& reply) {
  res.status = reply.Status;
  res.set_content(reply.Body, reply.ContentType.c_str());
}

void Plain(httplib::Response& res, int status, const char* text) {
  Apply(res, Reply{status, "text/plain; charset=utf-8", text});
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// Reads the whole body, keeping at most kMaxBodyBytes of it: past that,
// nothing more is kept, and the rest is read and dropped up to kDrainLimit.
// On failure answers 413 or 400 in `res` and returns nothing.
std::optional<std::string> ReadBody(const httplib::Request& req, httplib::Response& res,
                                    const httplib::ContentReader& reader) {
  // The library would parse form data itself; such a body is never ours.
  if (StartsWithIgnoringCase(req.get_header_value("Content-Type"), "multipart/form-data")) {
    Plain(res, 400, "malformed request: content type is not multipart/mixed with a boundary\n");
    return std::nullopt;
  }
  std::string body;
  size_t received = 0;
  bool too_large = false;
  bool read = reader([&](const char* data, size_t n) {
    received += n;
    if (received > kMaxBodyBytes) {
      too_large = true;
      body.clear();
      return received <= kDrainLimit;
    }
    body.append(data, n);
    return true;
  });
  if (too_large || res.status == 413) {
    Plain(res, 413, "request body too large\n");
    return std::nullopt;
  }
  if (!read) {
    Plain(res, 400, "malformed request: unreadable body\n");
    return std::nullopt;
  }
  return body;
}

using BodyEndpoint = Reply (*)(const EndpointContext&, std::string_view, std::string_view);

httplib::Server::HandlerWithContentReader PostRoute(const EndpointContext& ctx, BodyEndpoint endpoint) {
  return [ctx, endpoint](const httplib::Request& req, httplib::Response& res,
                         const httplib::ContentReader& reader) {
    auto body = ReadBody(req, res, reader);
    if (!body) return;
    Apply(res, endpoint(ctx, req.get_header_value("Content-Type"), *body));
  };
}

void NotFound(const httplib::Request&, httplib::Response& res, const httplib::ContentReader&) {
  Plain(res, 404, "not found\n");
}

}  // namespace

Result<std::unique_ptr<HttpServer>> HttpServer::Create(const std::string& cert_file,
                                                       const std::string& key_file,
                                                       EndpointContext ctx, ServerLimits limits) {
  std::string reason;
  auto setup = [&](SSL_CTX& ssl) {
    SSL_CTX_set_min_proto_version(&ssl, TLS1_2_VERSION);
    SSL_CTX_set_options(&ssl, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
    bool ok = SSL_CTX_use_certificate_chain_file(&ssl, cert_file.c_str()) == 1 &&
              SSL_CTX_use_PrivateKey_file(&ssl, key_file.c_str(), SSL_FILETYPE_PEM) == 1 &&
              SSL_CTX_check_private_key(&ssl) == 1;
    if (!ok) {
      char text[256] = "unknown error";
      if (unsigned long code = ERR_get_error(); code != 0) ERR_error_string_n(code, text, sizeof text);
      reason = text;
      ERR_clear_error();
    }
    return ok;
  };
  std::unique_ptr<HttpServer> server(new HttpServer());
  server->server_ = std::make_unique<httplib::SSLServer>(setup);
  if (!server->server_->is_valid()) {
    return Fail(fmt::format("cannot load the TLS certificate or key: {}", reason));
  }
  server->ctx_ = std::move(ctx);
  server->limits_ = limits;
  httplib::SSLServer& s = *server->server_;

  s.new_task_queue = [limits] { return new WorkerPool(limits.Workers, limits.MaxWaiting); };
  s.set_keep_alive_max_count(1);
  s.set_read_timeout(limits.ReadTimeout);
  s.set_write_timeout(limits.WriteTimeout);
  s.set_payload_max_length(kMaxBodyBytes);
  s.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    if (req.has_header("Content-Length") &&
        req.get_header_value<uint64_t>("Content-Length") > kDrainLimit) {
      Plain(res, 413, "request body too large\n");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  s.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    auto took = std::chrono::steady_clock::now() - WorkerPool::CurrentJobStart();
    LogRequest(req.method, req.path, res.status,
               std::chrono::duration_cast<std::chrono::microseconds>(took));
  });
  s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    LogServerError("A request failed.", Error{ErrorCode::kOther, "exception"});
    Plain(res, 500, "internal error\n");
  });

  const EndpointContext& c = server->ctx_;
  s.Post("/register", PostRoute(c, HandleRegister));
  s.Post("/update", PostRoute(c, HandleUpdate));
  s.Post("/change_key", PostRoute(c, HandleChangeKey));
  s.Get("/calendar", [c](const httplib::Request& req, httplib::Response& res) {
    Apply(res, HandleCalendarPage(c, ParseSignedQuery(req.params)));
  });
  s.Get("/calendar_wait", [c](const httplib::Request& req, httplib::Response& res) {
    Apply(res, HandleCalendarWait(c, ParseSignedQuery(req.params), std::time(nullptr)));
  });
  // Bodies sent anywhere else are never read.
  s.Post(".*", NotFound);
  s.Put(".*", NotFound);
  s.Patch(".*", NotFound);
  s.Delete(".*", NotFound);
  return server;
}

HttpServer::~HttpServer() = default;

Result<int> HttpServer::Bind(const std::string& host, int port) {
  if (port == 0) {
    int bound = server_->bind_to_any_port(host);
    if (bound <= 0) return Fail(fmt::format("cannot listen on {}:0", host));
    return bound;
  }
  if (!server_->bind_to_port(host, port)) return Fail(fmt::format("cannot listen on {}:{}", host, port));
  return port;
}

void HttpServer::Serve() { server_->listen_after_bind(); }

void HttpServer::Stop() { server_->stop(); }

}  // namespace vintu::server
