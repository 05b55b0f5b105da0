/*
 * Implements the address helpers of the structural commands. Each helper loads the cursor first
 * and then resolves arguments against it. On the first failure it prints the caller's message and
 * returns none. TargetOrReport and SourceAndDestinationOrReport are built from CursorOrReport and
 * ResolveOrReport.
 */
#include "cmd/structural_args.h"

#include <iostream>

#include <fmt/format.h>

#include "interactions/address/address.h"
#include "interactions/cursor/cursor.h"

namespace vintu::cmd {

std::optional<std::string> CursorOrReport(localdb::Db& db, const char* cursor_message) {
  auto cursor = interactions::cursor::Current(db);
  if (!cursor) {
    // fmt::runtime is needed because the format string is a run-time pointer from the caller, not
    // a compile-time literal.
    std::cout << fmt::format(fmt::runtime(cursor_message), cursor.error().text);
    return std::nullopt;
  }
  return *cursor;
}

std::optional<std::string> ResolveOrReport(localdb::Db& db, const std::string& cursor, const std::string& text,
                                           const char* parse_message) {
  auto found = interactions::address::ParseAndFindAddress(db, cursor, text);
  if (!found) {
    std::cout << fmt::format(fmt::runtime(parse_message), found.error().text);
    return std::nullopt;
  }
  return *found;
}

std::optional<std::string> TargetOrReport(localdb::Db& db, const std::vector<std::string>& args,
                                          const char* cursor_message, const char* parse_message) {
  auto cursor = CursorOrReport(db, cursor_message);
  if (!cursor) return std::nullopt;
  // An empty first argument counts as none, so show-agg "" targets the cursor.
  if (args.empty() || args.front().empty()) return cursor;
  return ResolveOrReport(db, *cursor, args.front(), parse_message);
}

std::optional<std::pair<std::string, std::string>> SourceAndDestinationOrReport(localdb::Db& db, 
    const std::vector<std::string>& args) {
  auto cursor = CursorOrReport(db, "Cannot load cursor: {}\n");
  if (!cursor) return std::nullopt;
  // The cursor is loaded before the count is checked, so a broken cursor is reported even when the
  // arguments are wrong. One argument or three both print "Missing args.".
  if (args.size() != 2) {
    std::cout << "Missing args.\n";
    return std::nullopt;
  }
  // The source is resolved first, and when it fails the destination is never tried.
  auto source = ResolveOrReport(db, *cursor, args[0], "Failed to parse address given: {}\n");
  if (!source) return std::nullopt;
  auto destination = ResolveOrReport(db, *cursor, args[1], "Failed to parse address given: {}\n");
  if (!destination) return std::nullopt;
  return std::make_pair(*source, *destination);
}

}  // namespace vintu::cmd
