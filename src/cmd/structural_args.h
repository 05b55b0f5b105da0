// Address arguments of the structural commands: each resolves against the
// "user" cursor and prints the command's own message when that fails.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "localdb/db_handle.h"

namespace vintu::cmd {

// The "user" cursor, or std::nullopt after printing `cursor_message`
// formatted with the error ("Cannot load cursor: {}\n" and the like).
std::optional<std::string> CursorOrReport(localdb::Db& db, const char* cursor_message);

// The id named by `text` from `cursor`, or std::nullopt after printing
// `parse_message` formatted with the error.
std::optional<std::string> ResolveOrReport(localdb::Db& db, const std::string& cursor, const std::string& text,
                                           const char* parse_message);

// The target of a command whose address is optional: the first argument
// resolved, or the cursor when there is none (or it is empty).
std::optional<std::string> TargetOrReport(localdb::Db& db, const std::vector<std::string>& args,
                                          const char* cursor_message, const char* parse_message);

// The two addresses of cp and mv, after the cursor ("Cannot load cursor: {}\n"):
// exactly two arguments ("Missing args.\n" otherwise), resolved in order
// ("Failed to parse address given: {}\n" for the first that fails).
std::optional<std::pair<std::string, std::string>> SourceAndDestinationOrReport(localdb::Db& db, 
    const std::vector<std::string>& args);

}  // namespace vintu::cmd
