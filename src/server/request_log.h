// The server's log: one line per request (method, path, status, duration)
// and its error lines, written through the levelled logger by any worker
// thread. Lines never carry query strings, headers or bodies, so no
// signature, key or nonce reaches the log.
#pragma once

#include <chrono>
#include <string_view>

#include "logger/logger.h"
#include "types/error.h"

namespace vintu::server {

// Logs at info level: "request method=POST path=/register status=201
// duration=1.25ms client=192.0.2.1". `path` is the request path without its
// query; `client` the address the request came from.
void LogRequest(std::string_view method, std::string_view path, int status,
                std::chrono::microseconds duration, std::string_view client);

// Logs `message` at `level` with `fields`, one whole line even when several
// threads log at once.
void LogLine(logger::Level level, std::string_view message,
             std::initializer_list<logger::Field> fields = {});

// Logs `message` at error level with `err` attached.
void LogServerError(std::string_view message, const Error& err);

}  // namespace vintu::server
