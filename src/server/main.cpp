// vintu-server: the account server. Serves registration, e-mail and key
// changes and today's calendar events over HTTPS until SIGINT or SIGTERM.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstring>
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

struct ServerFlags {
  std::string listen = "127.0.0.1:8443";
  std::string cert;
  std::string key;
  std::string db = "vintu-server.db";
  std::string calendar = "calendars";
  size_t workers = 8;
};

std::string BackendName(vintu::server::storage::Backend backend) {
  return backend == vintu::server::storage::Backend::kPostgres ? "postgresql" : "sqlite";
}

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
  app.add_option("--calendar", flags.calendar, "Directory of <e-mail>.ics calendars")
      ->capture_default_str();
  app.add_option("--workers", flags.workers, "Worker threads")->capture_default_str()->check(
      CLI::Range(1, 256));
  CLI11_PARSE(app, argc, argv);

  logger::Setup(static_cast<int64_t>(logger::Level::kInfo));
  auto address = server::ParseListenAddress(flags.listen);
  if (!address) LogFatal("Invalid --listen.", address.error());
  auto storage = server::storage::OpenStorage(flags.db, flags.workers);
  if (!storage) LogFatal("Could not open the account database.", storage.error());
  server::ServerLimits limits;
  limits.Workers = flags.workers;
  auto http = server::HttpServer::Create(flags.cert, flags.key,
                                         server::EndpointContext{storage->get(), flags.calendar}, limits);
  if (!http) LogFatal("Could not set up TLS.", http.error());
  auto port = (*http)->Bind(address->Host, address->Port);
  if (!port) LogFatal("Could not listen.", port.error());

  std::atomic<bool> serving = true;
  std::thread signals([&] {
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    if (serving) {
      server::LogLine(logger::Level::kInfo, "stopping", {{"signal", sigabbrev_np(signal_number)}});
    }
    // Stop does nothing until Serve has started; ask until it returns.
    while (serving) {
      (*http)->Stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  server::LogLine(logger::Level::kInfo, "listening",
                  {{"address", fmt::format("{}:{}", address->Host, *port)},
                   {"db", BackendName((*storage)->backend())}});
  (*http)->Serve();
  serving = false;
  pthread_kill(signals.native_handle(), SIGTERM);
  signals.join();
  server::LogLine(logger::Level::kInfo, "stopped");
  return 0;
}
