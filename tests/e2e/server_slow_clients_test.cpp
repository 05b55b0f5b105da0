// End-to-end: vintu-server under idle and slow clients. Connections that
// never finish their TLS handshake or send their request a byte at a time
// hold no thread: signed requests of other clients are answered meanwhile,
// the slow ones are closed at their deadlines, and each client address has
// a bounded number of connections.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include "signing/ssh/signer.h"
#include "testutil/scoped_temp_dir.h"
#include "testutil/server_process.h"
#include "testutil/signed_requests.h"

namespace vintu {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A TCP connection to 127.0.0.1:`port` from the loopback address `source`.
class RawConnection {
 public:
  RawConnection(const std::string& source, int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      if (fd_ >= 0) close(fd_);
      fd_ = -1;
    }
  }
  ~RawConnection() {
    if (fd_ >= 0) close(fd_);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // True when the server closed the connection within `patience`.
  bool ClosedWithin(milliseconds patience) const {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(patience.count())) <= 0) return false;
    char byte;
    return recv(fd_, &byte, 1, 0) <= 0;
  }

 private:
  int fd_ = -1;
};

struct SslCtxFree {
  void operator()(SSL_CTX* p) const { SSL_CTX_free(p); }
};
struct SslFree {
  void operator()(SSL* p) const { SSL_free(p); }
};

// A client that completes the TLS handshake, then sends a request head one
// byte every `pace` until the server closes the connection.
class TricklingClient {
 public:
  TricklingClient(SSL_CTX* ctx, int port, milliseconds pace) : connection_("127.0.0.1", port) {
    thread_ = std::thread([this, ctx, pace] {
      std::unique_ptr<SSL, SslFree> ssl(SSL_new(ctx));
      if (!connection_.connected() || !ssl || SSL_set_fd(ssl.get(), connection_.fd()) != 1 ||
          SSL_connect(ssl.get()) != 1) {
        return;
      }
      handshaken_ = true;
      const std::string head = "GET /calendar_wait?" + std::string(4000, 'x') + " HTTP/1.1\r\n";
      for (char c : head) {
        if (stop_ || SSL_write(ssl.get(), &c, 1) != 1) break;
        ++sent_;
        std::this_thread::sleep_for(pace);
      }
      closed_at_ = Clock::now();
    });
  }
  ~TricklingClient() {
    stop_ = true;
    thread_.join();
  }

  bool handshaken() const { return handshaken_; }
  size_t sent() const { return sent_; }
  // When the server's close ended the writes, or the epoch while writing.
  Clock::time_point closed_at() const { return closed_at_; }

 private:
  RawConnection connection_;
  std::atomic<bool> stop_ = false;
  std::atomic<bool> handshaken_ = false;
  std::atomic<size_t> sent_ = 0;
  std::atomic<Clock::time_point> closed_at_{};
  std::thread thread_;
};

class E2EServerSlowClients : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    signal(SIGPIPE, SIG_IGN);
    // A thousand connections and more: the test holds one descriptor each.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }

  void Start(const std::vector<std::string>& extra) {
    ASSERT_TRUE(testutil::MakeDevCert(dir_.File("certs")));
    std::vector<std::string> args = {"--cert", dir_.File("certs/server.pem"), "--key",
                                     dir_.File("certs/server.key"), "--db", dir_.File("accounts.db"),
                                     "--calendar", dir_.path(), "--workers", "2"};
    args.insert(args.end(), extra.begin(), extra.end());
    auto server = testutil::ServerProcess::Start(args);
    ASSERT_TRUE(server) << server.error().text;
    server_ = std::move(*server);
    key_ = testutil::NewSigner(dir_.path(), "key", "ed25519");
    testutil::SignedBody reg = testutil::RegisterBody(key_, "me@example.com", testutil::FreshNonce());
    auto r = Client()->Post("/register", reg.Body, reg.ContentType);
    ASSERT_TRUE(r);
    ASSERT_EQ(201, r->status);
  }

  std::unique_ptr<httplib::SSLClient> Client() const {
    auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", server_->port());
    client->set_ca_cert_path(dir_.File("certs/ca.pem").c_str());
    client->enable_server_certificate_verification(true);
    client->set_read_timeout(20, 0);
    return client;
  }

  // A signed calendar wait; returns its status and how long it took.
  std::pair<int, milliseconds> SignedWait() const {
    auto start = Clock::now();
    auto r = Client()->Get("/calendar_wait?" +
                           testutil::SignedQueryString(key_, testutil::FreshNonce()));
    return {r ? r->status : -1,
            std::chrono::duration_cast<milliseconds>(Clock::now() - start)};
  }

  testutil::ScopedTempDir dir_;
  std::unique_ptr<testutil::ServerProcess> server_;
  libs::ssh::Signer key_;
};

TEST_F(E2EServerSlowClients, IdleAndTricklingConnectionsDelayNobodyAndAreClosedAtTheirDeadlines) {
  Start({"--handshake-timeout", "15", "--request-timeout", "12"});
  // A thousand idle TCP connections, 25 from each of 40 loopback addresses
  // (below the limit per address), and eight clients sending a byte at a
  // time after their handshake.
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < 1000; ++i) {
    idle.push_back(std::make_unique<RawConnection>(fmt::format("127.0.1.{}", 1 + i / 25),
                                                   server_->port()));
    ASSERT_TRUE(idle.back()->connected()) << i;
  }
  std::unique_ptr<SSL_CTX, SslCtxFree> tls(SSL_CTX_new(TLS_client_method()));
  std::vector<std::unique_ptr<TricklingClient>> trickling;
  for (int i = 0; i < 8; ++i) {
    trickling.push_back(std::make_unique<TricklingClient>(tls.get(), server_->port(), milliseconds(250)));
  }

  // Twenty signed requests, one after the other, are answered while all of
  // those are still held open: a server that waited for them would answer
  // only once their deadlines had closed them. (How fast the answers come is
  // measured by bench/server_load.sh; a timed assertion here would depend on
  // the machine.)
  for (int i = 0; i < 20; ++i) EXPECT_EQ(200, SignedWait().first) << i;
  for (auto& c : trickling) {
    EXPECT_TRUE(c->handshaken());
    EXPECT_EQ(Clock::time_point{}, c->closed_at()) << "closed before the requests were answered";
  }
  size_t open = 0;
  for (auto& c : idle) open += !c->ClosedWithin(milliseconds(0));
  EXPECT_EQ(1000u, open);

  // Then the trickling clients are cut at the request deadline, though they
  // send, and the idle ones at the handshake deadline.
  const auto waited_from = Clock::now();
  for (auto& c : trickling) {
    while (c->closed_at() == Clock::time_point{} &&
           Clock::now() - waited_from < std::chrono::seconds(20)) {
      std::this_thread::sleep_for(milliseconds(50));
    }
    EXPECT_NE(Clock::time_point{}, c->closed_at());
    EXPECT_LT(c->sent(), 100u);
  }
  for (auto& c : idle) EXPECT_TRUE(c->ClosedWithin(milliseconds(20000)));
  EXPECT_EQ(200, SignedWait().first);
}

TEST_F(E2EServerSlowClients, EachAddressHasABoundedNumberOfConnections) {
  Start({"--connections-per-address", "4"});
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 4; ++i) {
    held.push_back(std::make_unique<RawConnection>("127.0.2.1", server_->port()));
  }
  RawConnection fifth("127.0.2.1", server_->port());
  ASSERT_TRUE(fifth.connected());
  EXPECT_TRUE(fifth.ClosedWithin(milliseconds(5000)));
  for (auto& c : held) EXPECT_FALSE(c->ClosedWithin(milliseconds(0)));
  // Another address is served meanwhile.
  EXPECT_EQ(200, SignedWait().first);
  // A closed connection makes room.
  held.pop_back();
  std::this_thread::sleep_for(milliseconds(200));
  RawConnection again("127.0.2.1", server_->port());
  EXPECT_FALSE(again.ClosedWithin(milliseconds(300)));
}

}  // namespace
}  // namespace vintu
