#include "testutil/https_server.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include <gtest/gtest.h>
#include <httplib.h>

#include "testutil/run_vintu.h"

namespace vintu::testutil {
namespace {

bool sameName(const std::string& a, const std::string& b) {
  // The four-iterator std::equal returns false when the lengths differ; the casts to unsigned char
  // keep tolower away from negative values, where it is undefined.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::string RecordedRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : Headers) {
    if (sameName(key, name)) return value;
  }
  return "";
}

TestHTTPSServer::TestHTTPSServer() : cert_(dir_.File("cert.pem")) {
  std::string key = dir_.File("key.pem");
  RunOptions o;
  // RunVintu is pointed at openssl through RunOptions.binary rather than the default program.
  o.binary = "/usr/bin/openssl";
  RunResult made =
      RunVintu(dir_.path(),
               {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                "-nodes", "-keyout", key, "-out", cert_, "-days", "1", "-subj", "/CN=127.0.0.1",
                "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"},
               o);
  if (made.status != 0) ADD_FAILURE() << "openssl req failed: " << made.err;

  server_ = std::make_unique<httplib::SSLServer>(cert_.c_str(), key.c_str());
  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    RecordedRequest r{req.method, req.target, {}, req.body};
    for (const auto& [name, value] : req.headers) r.Headers.emplace_back(name, value);
    Reply reply;
    {
      std::lock_guard<std::mutex> lock(mu_);
      requests_.push_back(r);
      // The reply is copied under the lock and the delay is slept outside it, so a slow answer
      // never blocks SetReply, Requests or other requests being recorded.
      reply = reply_;
    }
    if (reply.Delay.count() > 0) std::this_thread::sleep_for(reply.Delay);
    res.status = reply.Status;
    res.set_content(reply.Body, reply.ContentType);
  };
  server_->Get(".*", handle);
  server_->Post(".*", handle);
  // bind_to_any_port lets the kernel choose the port; a value of 0 or less means binding failed.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) ADD_FAILURE() << "test server cannot bind";
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Waits up to 1000 × 5 ms = 5 s for listening to begin, so that a first request does not race
  // the start; if it never begins, the loop just ends.
  for (int i = 0; i < 1000 && !server_->is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TestHTTPSServer::~TestHTTPSServer() {
  // stop makes listen_after_bind return, so the join that follows can finish.
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string TestHTTPSServer::BaseURL() const {
  return "https://127.0.0.1:" + std::to_string(port_);
}

void TestHTTPSServer::SetReply(const Reply& reply) {
  std::lock_guard<std::mutex> lock(mu_);
  reply_ = reply;
}

std::vector<RecordedRequest> TestHTTPSServer::Requests() const {
  std::lock_guard<std::mutex> lock(mu_);
  return requests_;
}

// Binding port 0 lets the kernel pick a free port; the socket is closed without ever listening, so
// connections to that port are refused unless something else takes it meanwhile.
std::string ClosedPortURL() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return "https://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
}

}  // namespace vintu::testutil
