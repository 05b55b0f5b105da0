/*
 * Routes each server log line through one process-wide mutex so that concurrent threads write
 * whole lines; request and error lines are built on top of this.
 */
#include "server/request_log.h"

#include <mutex>

#include <fmt/format.h>

namespace vintu::server {
namespace {

// A function-local static, so the mutex is constructed on first use, whatever the order of static
// initialization.
std::mutex& LogMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

void LogLine(logger::Level level, std::string_view message,
             std::initializer_list<logger::Field> fields) {
  std::lock_guard lock(LogMutex());
  logger::Log(level, message, fields);
}

void LogRequest(std::string_view method, std::string_view path, int status,
                std::chrono::microseconds duration, std::string_view client) {
  // The duration is printed in milliseconds with two decimals: 1250 microseconds gives "1.25ms".
  LogLine(logger::Level::kInfo, "request",
          {{"method", std::string(method)},
           {"path", std::string(path)},
           {"status", std::to_string(status)},
           {"duration", fmt::format("{:.2f}ms", static_cast<double>(duration.count()) / 1000.0)},
           {"client", std::string(client)}});
}

void LogServerError(std::string_view message, const Error& err) {
  LogLine(logger::Level::kError, message, {{"error", err.text}});
}

}  // namespace vintu::server
