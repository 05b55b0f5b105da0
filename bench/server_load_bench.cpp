// Load on vintu-server: signed calendar waits from concurrent clients, each
// request signed afresh (a new nonce) by the client's own code and sent over
// HTTPS by the account-server client, spread over one or more servers in
// turn. Prints the throughput and the p50/p99 latency; exits 1 on any error.
//
// Usage: bench_server_load --key FILE --email ADDRESS [--requests N]
//            [--clients C] [--deadline SECONDS] URL...
// The key (an unprotected OpenSSH private key file) is registered for
// ADDRESS through the first URL first; "taken" (409) counts as registered.
// The run stops at the deadline (default 300 s); requests not sent by then
// count as errors. Trusts the CA in $SSL_CERT_FILE like the client.
#include <algorithm>
#include <atomic>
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

#include "clients/client.h"
#include "libs/ssh/base64.h"
#include "libs/ssh/private_key.h"

namespace {

using namespace vintu;
using Clock = std::chrono::steady_clock;

struct Flags {
  std::string key;
  std::string email;
  size_t requests = 2000;
  size_t clients = 8;
  int deadline_seconds = 300;
  std::vector<std::string> urls;
};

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
  app.add_option("urls", flags.urls, "Server base addresses")->required();
  CLI11_PARSE(app, argc, argv);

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

  std::sort(latencies_ms.begin(), latencies_ms.end());
  fmt::print(
      "requests={} clients={} servers={} errors={} seconds={:.2f} "
      "throughput={:.1f}/s "
      "p50={:.2f}ms p99={:.2f}ms\n",
      flags.requests, flags.clients, flags.urls.size(), errors.load(), seconds,
      static_cast<double>(latencies_ms.size()) / seconds, Percentile(latencies_ms, 0.50),
      Percentile(latencies_ms, 0.99));
  if (errors > 0) {
    fmt::print(stderr, "bench: {} errors; first: {}\n", errors.load(), first_error);
    return 1;
  }
  return 0;
}
