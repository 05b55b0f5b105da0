// ScopedTimeZone: sets the process's local zone (TZ) for one test and puts
// the previous one back on scope exit.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace vintu::testutil {

class ScopedTimeZone {
 public:
  // `tz` is a TZ value; a POSIX rule such as "VTZ-01" (UTC+1, no daylight
  // saving) needs no zone files.
  explicit ScopedTimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (previous_) {
      setenv("TZ", previous_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace vintu::testutil
