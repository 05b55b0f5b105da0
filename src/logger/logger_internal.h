// Pieces of the log line format, shared by the logger and its tests.
#pragma once

#include <ctime>
#include <initializer_list>
#include <string>
#include <string_view>

#include <spdlog/common.h>

#include "logger/logger.h"

namespace vintu::logger {

// "3:04PM": hour without leading zero, minutes, AM or PM, in local time.
std::string ClockText(std::time_t raw);
// TRC, DBG, INF, WRN, ERR, FTL.
std::string_view TagText(spdlog::level::level_enum level);
// A field value as written after "key=": quoted with escapes when it holds
// spaces, quotes, backslashes, '=' or control characters, or is empty.
std::string FieldValue(std::string_view value);
// The message followed by " key=value" for each field, "error" first.
std::string FormatEvent(std::string_view message, std::initializer_list<Field> fields);

}  // namespace vintu::logger
