// Load on vintu-server: signed calendar waits from concurrent clients, each
// request signed afresh (a new nonce) by the client's own code and sent over
// HTTPS by the account-server client, spread over one or more servers in
// turn. Prints the throughput and the p50/p99 latency; exits 1 on any error.
//
// Usage: bench_server_load --key FILE --email ADDRESS [--requests N]
//            [--clients C] [--deadline SECONDS] [--idle N] [--slow M] URL...
// With --idle and --slow, N idle TCP connections (25 from each of the
// loopback addresses 127.0.1.1, 127.0.1.2, ...) and M clients that send a
// request head a byte every 250 ms after their TLS handshake are held open
// against the first URL during the whole run, each reopened when the server
// closes it; the latencies then show what they cost everybody else.
// The key (an unprotected OpenSSH private key file) is registered for
// ADDRESS through the first URL first; "taken" (409) counts as registered.
// The run stops at the deadline (default 300 s); requests not sent by then
// count as errors. Trusts the CA in $SSL_CERT_FILE like the client.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include "account/client/client.h"
#include "signing/ssh/base64.h"
#include "signing/ssh/private_key.h"

namespace {

using namespace vintu;
using Clock = std::chrono::steady_clock;

struct Flags {
  std::string key;
  std::string email;
  size_t requests = 2000;
  size_t clients = 8;
  int deadline_seconds = 300;
  size_t idle = 0;
  size_t slow = 0;
  std::vector<std::string> urls;
};

// "https://127.0.0.1:8443" -> 8443; 0 when the address has no port.
int PortOf(const std::string& url) {
  size_t colon = url.rfind(':');
  return colon == std::string::npos ? 0 : std::atoi(url.c_str() + colon + 1);
}

// A TCP connection to 127.0.0.1:`port` from `source`, or -1.
int Connect(const std::string& source, int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, source.c_str(), &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

// Holds `count` idle connections to `port` until `stop`, reopening those
// the server closes.
void HoldIdle(size_t count, int port, const std::atomic<bool>& stop) {
  std::vector<pollfd> fds(count);
  auto open_one = [&](size_t i) {
    fds[i] = {Connect(fmt::format("127.0.1.{}", 1 + i / 25), port), POLLIN, 0};
  };
  for (size_t i = 0; i < count; ++i) open_one(i);
  while (!stop) {
    if (poll(fds.data(), fds.size(), 100) <= 0) continue;
    for (size_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd >= 0) close(fds[i].fd);
      open_one(i);
    }
  }
  for (auto& p : fds) {
    if (p.fd >= 0) close(p.fd);
  }
}

// Sends request heads a byte every 250 ms after a TLS handshake, over and
// over, until `stop`.
void Trickle(int port, const std::atomic<bool>& stop) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  const std::string head = "GET /calendar_wait?" + std::string(4000, 'x') + " HTTP/1.1\r\n";
  while (!stop) {
    int fd = Connect("127.0.0.1", port);
    SSL* ssl = SSL_new(ctx);
    if (fd >= 0 && SSL_set_fd(ssl, fd) == 1 && SSL_connect(ssl) == 1) {
      for (char c : head) {
        if (stop || SSL_write(ssl, &c, 1) != 1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
      }
    }
    SSL_free(ssl);
    if (fd >= 0) close(fd);
  }
  SSL_CTX_free(ctx);
}

clients::VintuServerClient ClientOf(const std::string& url) {
  clients::ClientOptions options;
  options.BaseURL = url;
  options.PostTimeout = std::chrono::seconds(30);
  options.WaitTimeout = std::chrono::seconds(30);
  return clients::NewVintuServerClient(options);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

double Percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  size_t rank = static_cast<size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[std::min(rank, sorted.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  Flags flags;
  CLI::App app("bench_server_load: signed calendar waits against vintu-server");
  app.add_option("--key", flags.key, "Unprotected OpenSSH private key file")->required();
  app.add_option("--email", flags.email, "Account address")->required();
  app.add_option("--requests", flags.requests)->check(CLI::Range(1, 1000000));
  app.add_option("--clients", flags.clients)->check(CLI::Range(1, 256));
  app.add_option("--deadline", flags.deadline_seconds)->check(CLI::Range(1, 3600));
  app.add_option("--idle", flags.idle, "Idle connections held meanwhile")->check(CLI::Range(0, 100000));
  app.add_option("--slow", flags.slow, "Byte-a-second clients meanwhile")->check(CLI::Range(0, 1000));
  app.add_option("urls", flags.urls, "Server base addresses")->required();
  CLI11_PARSE(app, argc, argv);
  signal(SIGPIPE, SIG_IGN);
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);

  auto signer = libs::ssh::ParsePrivateKey(ReadAll(flags.key), "");
  if (!signer) {
    fmt::print(stderr, "bench: key {}: {}\n", flags.key, signer.error().text);
    return 1;
  }
  auto reg = ClientOf(flags.urls[0])
                 .Register(flags.email, libs::ssh::Base64Encode(signer->PublicKey.Blob), *signer);
  if (!reg || (reg->Status != 201 && reg->Status != 409)) {
    fmt::print(stderr, "bench: register: {}\n",
               reg ? fmt::format("{} {}", reg->Status, reg->Body) : reg.error().text);
    return 1;
  }

  std::atomic<bool> stop_holding = false;
  std::vector<std::thread> holders;
  const int first_port = PortOf(flags.urls[0]);
  if (flags.idle > 0) {
    holders.emplace_back([&] { HoldIdle(flags.idle, first_port, stop_holding); });
  }
  for (size_t i = 0; i < flags.slow; ++i) {
    holders.emplace_back([&] { Trickle(first_port, stop_holding); });
  }
  // Let the held connections reach the server before the load starts.
  if (!holders.empty()) std::this_thread::sleep_for(std::chrono::seconds(1));

  std::vector<clients::VintuServerClient> servers;
  for (const auto& url : flags.urls) servers.push_back(ClientOf(url));
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::seconds(flags.deadline_seconds);
  std::atomic<size_t> next = 0;
  std::atomic<size_t> errors = 0;
  std::mutex mutex;
  std::vector<double> latencies_ms;
  std::string first_error;
  std::vector<std::thread> threads;
  for (size_t t = 0; t < flags.clients; ++t) {
    threads.emplace_back([&] {
      std::vector<double> mine;
      for (size_t i = next++; i < flags.requests; i = next++) {
        if (Clock::now() >= deadline) {
          ++errors;
          continue;
        }
        auto sent = Clock::now();
        auto got = servers[i % servers.size()].CalendarWait(*signer);
        mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        if (!got || got->Status != 200 || !got->Body.starts_with("[")) {
          ++errors;
          std::lock_guard lock(mutex);
          if (first_error.empty()) {
            first_error = got ? fmt::format("{} {}", got->Status, got->Body) : got.error().text;
          }
        }
      }
      std::lock_guard lock(mutex);
      latencies_ms.insert(latencies_ms.end(), mine.begin(), mine.end());
    });
  }
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  stop_holding = true;
  for (auto& t : holders) t.join();

  std::sort(latencies_ms.begin(), latencies_ms.end());
  fmt::print(
      "requests={} clients={} servers={} idle={} slow={} errors={} seconds={:.2f} "
      "throughput={:.1f}/s "
      "p50={:.2f}ms p99={:.2f}ms max={:.2f}ms\n",
      flags.requests, flags.clients, flags.urls.size(), flags.idle, flags.slow, errors.load(),
      seconds, static_cast<double>(latencies_ms.size()) / seconds, Percentile(latencies_ms, 0.50),
      Percentile(latencies_ms, 0.99), latencies_ms.empty() ? 0.0 : latencies_ms.back());
  if (errors > 0) {
    fmt::print(stderr, "bench: {} errors; first: {}\n", errors.load(), first_error);
    return 1;
  }
  return 0;
}
