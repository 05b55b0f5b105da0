// vintu-server: the account server. Serves registration, e-mail and key
// changes, the calendar page and today's calendar events over HTTPS until
// SIGINT or SIGTERM.
#include <arpa/inet.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "logger/logger.h"
#include "server/http_server.h"
#include "server/listen_address.h"
#include "server/request_log.h"
#include "server/storage/storage.h"

namespace {

// Command-line values and their defaults; timeouts, replay window and page lifetime are in
// seconds, the calendar size in KiB.
struct ServerFlags {
  std::string listen = "127.0.0.1:8443";
  std::string cert;
  std::string key;
  std::string db = "vintu-server.db";
  std::string calendar = "calendars";
  size_t workers = 8;
  double handshake_timeout = 5;
  double request_timeout = 10;
  size_t connections_per_address = 32;
  size_t max_connections = 10000;
  std::string trusted_proxy;
  int64_t replay_window = 86400;
  int64_t page_lifetime = 3600;
  size_t max_calendar_kib = 1024;
};

std::string BackendName(vintu::server::storage::Backend backend) {
  return backend == vintu::server::storage::Backend::kPostgres ? "postgresql" : "sqlite";
}

// Truncates to whole milliseconds: 2.5 seconds gives 2500 ms.
std::chrono::milliseconds Millis(double seconds) {
  return std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
}

// Every connection holds a file descriptor: the soft limit is raised to the
// hard one, and the connection limit kept below it.
size_t RaiseDescriptorLimit() {
  rlimit limit{};
  // If the limit cannot be read, 1024 is assumed.
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  limit.rlim_cur = limit.rlim_max;
  // A failed raise does not stop startup; the limit is read back so that the returned value is the
  // one in force.
  setrlimit(RLIMIT_NOFILE, &limit);
  getrlimit(RLIMIT_NOFILE, &limit);
  return static_cast<size_t>(limit.rlim_cur);
}

// `text` as an IPv4 or IPv6 address in its usual form; nothing when it is
// neither.
std::optional<std::string> NormalIpAddress(const std::string& text) {
  unsigned char bytes[16];
  char out[INET6_ADDRSTRLEN];
  for (int family : {AF_INET, AF_INET6}) {
    // IPv4 is tried first; the round trip through binary form gives the usual text, so "::0001"
    // becomes "::1".
    if (inet_pton(family, text.c_str(), bytes) == 1 && inet_ntop(family, bytes, out, sizeof out)) {
      return std::string(out);
    }
  }
  return std::nullopt;
}

// Forgets expired nonce and signature records once a minute until stopped.
class Janitor {
 public:
  // Captures `ctx` by reference, so the context must outlive the Janitor.
  explicit Janitor(const vintu::server::EndpointContext& ctx)
      : thread_([this, &ctx] {
          // The lock is held through each cleanup and dropped only while waiting, so the
          // destructor waits for a running cleanup to finish, and the predicate then ends the loop
          // at once.
          std::unique_lock lock(mutex_);
          while (!stopping_) {
            auto done = vintu::server::ForgetExpiredRecords(ctx, std::time(nullptr));
            if (!done) vintu::server::LogServerError("Could not forget expired records.", done.error());
            // Sleeps a minute unless stopping_ is set; the predicate also absorbs spurious
            // wakeups.
            wake_.wait_for(lock, std::chrono::minutes(1), [this] { return stopping_; });
          }
        }) {}
  // Sets the flag under the lock so the waiting thread cannot miss it, then joins, so the
  // destructor returns only after the thread has exited.
  ~Janitor() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  // Declared last so that the mutex, condition variable and flag are constructed before the thread
  // starts using them.
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace vintu;
  // Termination signals are taken by one thread with sigwait, so they are
  // blocked before any other thread starts; a closed peer is an error value.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  ServerFlags flags;
  CLI::App app("vintu-server: the vintu account server", "vintu-server");
  app.add_option("--listen", flags.listen, "Address to listen on, host:port")->capture_default_str();
  app.add_option("--cert", flags.cert, "TLS certificate chain (PEM)")->required();
  app.add_option("--key", flags.key, "TLS private key (PEM)")->required();
  app.add_option("--db", flags.db, "SQLite file path, or postgresql:// URL")->capture_default_str();
  app.add_option("--calendar", flags.calendar,
                 "Directory of operator-placed calendars, <key fingerprint>.ics")
      ->capture_default_str();
  app.add_option("--workers", flags.workers, "Worker threads")->capture_default_str()->check(
      CLI::Range(1, 256));
  app.add_option("--handshake-timeout", flags.handshake_timeout,
                 "Seconds a connection has to complete its TLS handshake")
      ->capture_default_str()
      ->check(CLI::Range(0.1, 600.0));
  app.add_option("--request-timeout", flags.request_timeout,
                 "Seconds a request has to send its whole head and body")
      ->capture_default_str()
      ->check(CLI::Range(0.1, 3600.0));
  app.add_option("--connections-per-address", flags.connections_per_address,
                 "Open connections allowed per client address")
      ->capture_default_str()
      ->check(CLI::Range(1, 1000000));
  app.add_option("--max-connections", flags.max_connections, "Open connections allowed in all")
      ->capture_default_str()
      ->check(CLI::Range(1, 10000000));
  app.add_option("--trusted-proxy", flags.trusted_proxy,
                 "IP address of a reverse proxy whose X-Forwarded-For is believed and whose "
                 "connections are not limited per address");
  // Like --page-lifetime, limited to between one minute and thirty days (2592000 seconds).
  app.add_option("--replay-window", flags.replay_window,
                 "Seconds a signed nonce stays valid; its record is kept as long")
      ->capture_default_str()
      ->check(CLI::Range(int64_t{60}, int64_t{30} * 86400));
  app.add_option("--page-lifetime", flags.page_lifetime,
                 "Seconds a calendar page address works")
      ->capture_default_str()
      ->check(CLI::Range(int64_t{60}, int64_t{30} * 86400));
  app.add_option("--max-calendar-kib", flags.max_calendar_kib,
                 "Largest calendar file accepted by upload, in KiB")
      ->capture_default_str()
      ->check(CLI::Range(1, 64 * 1024));
  // On --help or a bad option, CLI11_PARSE returns from main with the parser's exit code.
  CLI11_PARSE(app, argc, argv);

  logger::Setup(static_cast<int64_t>(logger::Level::kInfo));
  auto address = server::ParseListenAddress(flags.listen);
  if (!address) {
    return logger::ExitStatus(logger::Fatal("Invalid --listen.", address.error()));
  }
  std::string trusted_proxy;
  if (!flags.trusted_proxy.empty()) {
    auto parsed = NormalIpAddress(flags.trusted_proxy);
    if (!parsed) {
      return logger::ExitStatus(logger::Fatal(
          "Invalid --trusted-proxy.", Error{ErrorCode::kMalformed, "not an IP address"}));
    }
    // The normalized form is kept, so "::0001" and "::1" name the same proxy.
    trusted_proxy = *parsed;
  }
  // The same worker count sizes both the storage and the server's endpoint pool.
  auto storage = server::storage::OpenStorage(flags.db, flags.workers);
  if (!storage) {
    return logger::ExitStatus(
        logger::Fatal("Could not open the account database.", storage.error()));
  }

  // The context holds a raw pointer into `storage`, which is declared before `http` and the
  // Janitor and so is destroyed after them.
  server::EndpointContext ctx{storage->get(), flags.calendar};
  ctx.ReplayWindow = std::chrono::seconds(flags.replay_window);
  ctx.PageLifetime = std::chrono::seconds(flags.page_lifetime);
  // KiB to bytes: the default 1024 gives 1048576.
  ctx.MaxCalendarBytes = flags.max_calendar_kib * 1024;
  server::ServerLimits limits;
  limits.Workers = flags.workers;
  limits.HandshakeTimeout = Millis(flags.handshake_timeout);
  limits.RequestTimeout = Millis(flags.request_timeout);
  limits.MaxConnectionsPerAddress = flags.connections_per_address;
  // For example, a limit of 4096 descriptors caps connections at 4032, and a limit of 64 or less
  // leaves just 1.
  const size_t descriptors = RaiseDescriptorLimit();
  // Beside connections: the database, the log, the listening socket.
  limits.MaxConnections = std::min(flags.max_connections, descriptors > 64 ? descriptors - 64 : 1);
  limits.TrustedProxy = trusted_proxy;

  auto http = server::HttpServer::Create(flags.cert, flags.key, ctx, limits);
  if (!http) return logger::ExitStatus(logger::Fatal("Could not set up TLS.", http.error()));
  // With port 0 in --listen, a free port is bound; the "listening" line logs the port actually
  // bound.
  auto port = (*http)->Bind(address->Host, address->Port);
  if (!port) return logger::ExitStatus(logger::Fatal("Could not listen.", port.error()));

  std::atomic<bool> serving = true;
  // Waits for SIGINT or SIGTERM; since every thread blocks them, only this sigwait receives them.
  std::thread signals([&] {
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    // Once Serve has returned, serving is false, and the wake-up signal sent below is neither
    // logged nor passed to Stop.
    if (serving) {
      server::LogLine(logger::Level::kInfo, "stopping", {{"signal", sigabbrev_np(signal_number)}});
      // Taken by Serve as soon as it runs, whether or not it has started yet.
      (*http)->Stop();
    }
  });
  server::LogLine(logger::Level::kInfo, "listening",
                  {{"address", fmt::format("{}:{}", address->Host, *port)},
                   {"db", BackendName((*storage)->backend())}});
  {
    // Scoped so the Janitor's thread is stopped and joined as soon as Serve returns, before the
    // shutdown lines are logged.
    Janitor janitor(ctx);
    (*http)->Serve();
  }
  // Cleared before the signal thread is woken, so that thread treats the SIGTERM as a wake-up
  // only.
  serving = false;
  // Sent to that thread alone, so its sigwait returns even when Serve ended without an outside
  // signal.
  pthread_kill(signals.native_handle(), SIGTERM);
  signals.join();
  server::LogLine(logger::Level::kInfo, "stopped");
  return 0;
}
