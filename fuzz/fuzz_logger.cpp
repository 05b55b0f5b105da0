// The logger linked into fuzz targets in place of logger.cpp, which needs
// spdlog and types/error.h. Every level is enabled, so every trace line is
// formatted from the fuzzed data, and every line is then dropped. LogFatal
// aborts, which the fuzzer reports as a crash.
#include <cstdlib>

#include "logger/logger.h"

namespace vintu::logger {

void Setup(int64_t) {}

bool Enabled(Level) { return true; }

void Log(Level, std::string_view, std::initializer_list<Field>) {}

void LogError(std::string_view, const Error&) {}

}  // namespace vintu::logger

namespace vintu {

void LogFatal(std::string_view) { std::abort(); }

void LogFatal(std::string_view, const Error&) { std::abort(); }

}  // namespace vintu
