// Moving a file aside under the numbered-backup name GNU tools use
// ("notes.txt.~3~"), so that nothing is lost when it is replaced.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>

#include "types/error.h"

namespace vintu::fileio {

// Renames `path` to "<path>.~N~" with the smallest N from 1 whose name is
// free, never replacing a file (an N taken meanwhile is skipped), and
// returns that name; none when `path` does not exist. Files named
// `path` plus one of `companions` (an SQLite file's "-journal") move to the
// new name plus the same suffix. Errors: "rename <path>: <reason>".
Result<std::optional<std::string>> MoveAside(const std::string& path,
                                             std::initializer_list<const char*> companions = {});

}  // namespace vintu::fileio
