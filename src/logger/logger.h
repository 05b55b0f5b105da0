// The process-wide levelled logger: one human-readable line per event on
// standard error ("3:04PM ERR message key=value"), filtered by a level set
// once at start-up from log_level.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>


namespace vintu {
struct Error;
}  // namespace vintu

namespace vintu::logger {

enum class Level : int8_t {
  kTrace = -1,
  kDebug = 0,
  kInfo = 1,
  kWarn = 2,
  kError = 3,
  kFatal = 4,
  kPanic = 5
};

struct Field {
  std::string key;
  std::string value;
};

// Sets the global level from the configured value, taken as a signed 8-bit
// number (so 300 wraps to 44). Events below the level are dropped. Until
// Setup runs the level is kError.
void Setup(int64_t configured_level);

// True when an event of `level` would be written.
bool Enabled(Level level);

// Writes one line for the event unless its level is filtered out. The
// "error" field, when present, comes first; other fields keep their order.
void Log(Level level, std::string_view message, std::initializer_list<Field> fields = {});

// Formatting shorthands; the arguments are formatted only when the level is enabled.
template <class... A>
void Tracef(fmt::format_string<A...> f, A&&... args) {
  if (Enabled(Level::kTrace)) Log(Level::kTrace, fmt::format(f, std::forward<A>(args)...));
}
template <class... A>
void Debugf(fmt::format_string<A...> f, A&&... args) {
  if (Enabled(Level::kDebug)) Log(Level::kDebug, fmt::format(f, std::forward<A>(args)...));
}
template <class... A>
void Infof(fmt::format_string<A...> f, A&&... args) {
  if (Enabled(Level::kInfo)) Log(Level::kInfo, fmt::format(f, std::forward<A>(args)...));
}
template <class... A>
void Warnf(fmt::format_string<A...> f, A&&... args) {
  if (Enabled(Level::kWarn)) Log(Level::kWarn, fmt::format(f, std::forward<A>(args)...));
}
template <class... A>
void Errorf(fmt::format_string<A...> f, A&&... args) {
  if (Enabled(Level::kError)) Log(Level::kError, fmt::format(f, std::forward<A>(args)...));
}

// An error-level line with `err` attached under "error".
void LogError(std::string_view message, const Error& err);

// Writes the plain fatal line "2006/01/02 15:04:05 <error>" (local date and
// time) to standard error, whatever the level, after flushing standard
// output; returns 1, the status the program ends with.
int PlainFatalLine(const Error& err);

// The status a command returns after its fatal line: the entry ends the
// process with ExitStatus(kFatalStatus) == 1 and adds no failure line of
// its own (the status is 1 modulo 256 too, should it reach exit unmapped).
inline constexpr int kFatalStatus = 257;

// The process's exit status for a command's status.
inline int ExitStatus(int status) { return status == kFatalStatus ? 1 : status; }

// Writes the FTL line (when the level lets it through), standard output
// flushed first, and returns kFatalStatus: the caller returns it, up to the
// program's entry.
int Fatal(std::string_view message);
int Fatal(std::string_view message, const Error& err);

}  // namespace vintu::logger
