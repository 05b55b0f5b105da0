/*
 * Writes levelled log lines to standard error through one spdlog logger built on first use. Log
 * drops events below the level Setup stored, joins the message and its fields with FormatEvent,
 * and hands the text to that logger, whose pattern puts the clock and the three-letter tag in
 * front through two custom flags. Colour is decided once, when the logger is built. The Fatal
 * functions log at the fatal level and return kFatalStatus, while PlainFatalLine writes its own
 * line whatever the level.
 */
#include "logger/logger.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <vector>

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ansicolor_sink.h>

#include "logger/logger_internal.h"
#include "types/error.h"

namespace vintu::logger {
namespace {

// Kept as int8_t so that Setup's narrowing gives the wrap the tests check; Enabled compares a
// Level's underlying value against it.
int8_t g_level = static_cast<int8_t>(Level::kError);

bool ColourOnStderr() {
  const char* no_color = std::getenv("NO_COLOR");
  const char* term = std::getenv("TERM");
  // NO_COLOR set to any non-empty value, or TERM=dumb, turns colour off even on a terminal; an
  // empty NO_COLOR does not.
  if (no_color != nullptr && *no_color != '\0') return false;
  if (term != nullptr && std::string_view(term) == "dumb") return false;
  return isatty(STDERR_FILENO) == 1;
}

// The local time of day as "3:04PM", in dark grey when colour is on.
class ClockFlag : public spdlog::custom_flag_formatter {
 public:
  explicit ClockFlag(bool colour) : colour_(colour) {}
  void format(const spdlog::details::log_msg& msg, const std::tm&,
              spdlog::memory_buf_t& dest) override {
    std::time_t raw = std::chrono::system_clock::to_time_t(msg.time);
    std::string clock = ClockText(raw);
    // Grey starts and resets within the clock text, so the level colour that the pattern puts on
    // the tag is not affected.
    if (colour_) clock = "\033[90m" + clock + "\033[0m";
    dest.append(clock.data(), clock.data() + clock.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<ClockFlag>(colour_);
  }

 private:
  bool colour_;
};

// The three-letter level tag.
class TagFlag : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&,
              spdlog::memory_buf_t& dest) override {
    std::string_view tag = TagText(msg.level);
    dest.append(tag.data(), tag.data() + tag.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<TagFlag>();
  }
};

spdlog::level::level_enum ToSpdlog(Level level) {
  switch (level) {
    case Level::kTrace: return spdlog::level::trace;
    case Level::kDebug: return spdlog::level::debug;
    case Level::kInfo: return spdlog::level::info;
    case Level::kWarn: return spdlog::level::warn;
    case Level::kError: return spdlog::level::err;
    // kFatal, kPanic and any other value map to critical, which TagText writes as FTL.
    default: return spdlog::level::critical;
  }
}

spdlog::logger& Sink() {
  static std::unique_ptr<spdlog::logger> logger = [] {
    bool colour = ColourOnStderr();
    auto sink = std::make_shared<spdlog::sinks::ansicolor_stderr_sink_st>(
        colour ? spdlog::color_mode::always : spdlog::color_mode::never);
    auto formatter = std::make_unique<spdlog::pattern_formatter>();
    // Clock, then the tag between %^ and %$ so only the tag takes the level's colour, then the
    // message text.
    formatter->add_flag<ClockFlag>('*', colour).add_flag<TagFlag>('&').set_pattern("%* %^%&%$ %v");
    sink->set_formatter(std::move(formatter));
    auto made = std::make_unique<spdlog::logger>("vintu", std::move(sink));
    // The spdlog logger lets every level through, since filtering happens only in Enabled;
    // flushing from trace up flushes after every line.
    made->set_level(spdlog::level::trace);
    made->flush_on(spdlog::level::trace);
    return made;
  }();
  return *logger;
}

}  // namespace

std::string ClockText(std::time_t raw) {
  std::tm local{};
  localtime_r(&raw, &local);
  // Hours 0 and 12 both show as 12: 0:05 gives "12:05AM", 12:00 gives "12:00PM" and 15:04 gives
  // "3:04PM".
  int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  return fmt::format("{}:{:02d}{}", hour, local.tm_min, local.tm_hour < 12 ? "AM" : "PM");
}

std::string_view TagText(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::trace: return "TRC";
    case spdlog::level::debug: return "DBG";
    case spdlog::level::info: return "INF";
    case spdlog::level::warn: return "WRN";
    case spdlog::level::err: return "ERR";
    default: return "FTL";
  }
}

std::string FieldValue(std::string_view value) {
  bool quote = value.empty();
  for (unsigned char c : value) {
    // Any byte up to space, DEL, a quote, a backslash or '=' forces quoting; bytes above 0x7f pass
    // through unchanged.
    if (c <= ' ' || c == '"' || c == '\\' || c == '=' || c == 0x7f) quote = true;
  }
  if (!quote) return std::string(value);
  std::string out = "\"";
  for (unsigned char c : value) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          // Remaining control bytes become a two-digit hex escape; byte 1 becomes \x01.
          out += fmt::format("\\x{:02x}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string FormatEvent(std::string_view message, std::initializer_list<Field> fields) {
  std::string line(message);
  for (const Field& f : fields) {
    // Two passes put "error" fields first and the rest in their given order: {n=3, error=x} gives
    // "msg error=x n=3".
    if (f.key == "error") line += fmt::format(" {}={}", f.key, FieldValue(f.value));
  }
  for (const Field& f : fields) {
    if (f.key != "error") line += fmt::format(" {}={}", f.key, FieldValue(f.value));
  }
  return line;
}

// Values outside -128..127 wrap: 300 becomes 44 and 257 becomes 1.
void Setup(int64_t configured_level) { g_level = static_cast<int8_t>(configured_level); }

bool Enabled(Level level) { return static_cast<int8_t>(level) >= g_level; }

void Log(Level level, std::string_view message, std::initializer_list<Field> fields) {
  if (!Enabled(level)) return;
  // Standard output is flushed first, so text already printed appears before the log line when
  // both reach one terminal.
  std::cout.flush();
  Sink().log(ToSpdlog(level), FormatEvent(message, fields));
}

void LogError(std::string_view message, const Error& err) {
  Log(Level::kError, message, {{"error", err.text}});
}

int PlainFatalLine(const Error& err) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
  std::cout.flush();
  // Goes straight to std::cerr, past both the level check and the spdlog pattern; std::endl
  // flushes it.
  std::cerr << stamp << " " << err.text << std::endl;
  return 1;
}

int Fatal(std::string_view message) {
  std::cout.flush();
  // Filtered like any event: with a level above kFatal nothing is written, yet kFatalStatus is
  // still returned.
  Log(Level::kFatal, message);
  return kFatalStatus;
}

int Fatal(std::string_view message, const Error& err) {
  std::cout.flush();
  Log(Level::kFatal, message, {{"error", err.text}});
  return kFatalStatus;
}


}  // namespace vintu::logger
