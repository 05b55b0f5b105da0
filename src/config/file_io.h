// Whole-file reads and replacing writes, with errors worded as
// "open config.toml: permission denied".
#pragma once

#include <string>
#include <string_view>

#include "types/error.h"

namespace vintu::config {

Result<std::string> ReadWholeFile(const std::string& path);

// Writes `content` to a temporary file beside `path` (permission bits 0666
// before the umask) and renames it over `path`: readers see the old file or
// the new one, never a part. On error `path` is unchanged.
Result<> WriteFileReplacing(const std::string& path, std::string_view content);

}  // namespace vintu::config
