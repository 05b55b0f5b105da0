// The TOML form of the configuration: keys in record order, the Security
// sub-table last, strings as literal strings where the text allows.
#pragma once

#include <string>
#include <string_view>

#include "config/config.h"
#include "types/error.h"

namespace vintu::config {

std::string EncodeConfig(const Config& config);

// Reads the keys the record knows, matching each exactly and then by its
// lower-case form; unknown keys are ignored, missing ones stay zero.
// Errors: bad syntax, a value of the wrong type.
Result<Config> DecodeConfig(std::string_view text);

}  // namespace vintu::config
