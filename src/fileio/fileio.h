// Whole-file reads and replacing writes, with errors worded as
// "open config.toml: permission denied".
#pragma once

#include <string>
#include <string_view>

#include "types/error.h"

namespace vintu::fileio {

Result<std::string> ReadWholeFile(const std::string& path);

// ReadWholeFile of a regular file that `path` names itself: a symbolic link
// there is not followed ("open <path>: too many levels of symbolic links")
// and anything but a regular file is refused ("open <path>: not a regular
// file").
Result<std::string> ReadRegularFileNoFollow(const std::string& path);

// Writes `content` to a new temporary file beside `path` (permission bits
// `mode` before the umask) and renames it over `path`: readers see the old
// file or the new one, never a part. On error `path` is unchanged and the
// temporary file is gone.
Result<> WriteFileReplacing(const std::string& path, std::string_view content, int mode);

// Writes all of `data` to the open descriptor `fd`. Errors: "write <path>: <reason>".
Result<> WriteAll(int fd, std::string_view data, std::string_view path);

}  // namespace vintu::fileio
