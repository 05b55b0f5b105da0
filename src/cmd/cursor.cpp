/*
 * Registers the go command, which moves the stored cursor to an address. RunGo loads the current
 * cursor first, because a relative address is resolved from it. It then resolves the single
 * argument and writes the found item back as the cursor. Each of these three steps logs an error
 * and returns 1 when it fails.
 */
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cmd/commands.h"
#include "interactions/address/address.h"
#include "interactions/cursor/cursor.h"
#include "logger/logger.h"

namespace vintu::cmd {
namespace {

constexpr char kGoLong[] =
    "Moves the current cursor to a given address. Address can be relative like 1/project/item "
    "or absolute, starting from the top of the project tree, like vintu://you/1/project/item or "
    "//you/1/project/item.";

int RunGo(localdb::Db& db, const std::vector<std::string>& args) {
  auto cursor = interactions::cursor::Current(db);
  if (!cursor) {
    logger::Errorf("Cannot load cursor: {}", cursor.error().text);
    return 1;
  }
  // Registration asks ExactArgs for exactly one argument, and front() relies on that.
  auto target = interactions::address::ParseAndFindAddress(db, *cursor, args.front());
  if (!target) {
    logger::Errorf("Failed to parse address given: {}", target.error().text);
    return 1;
  }
  auto updated = interactions::cursor::MoveTo(db, *target);
  if (!updated) {
    logger::Errorf("Could not update cursor, try again: {}", updated.error().text);
    return 1;
  }
  return 0;
}

}  // namespace

void RegisterGo(CommandSet& set) {
  auto args = std::make_shared<std::vector<std::string>>();
  CLI::App* app = set.Add(nullptr, "go <address>", "Moves the current cursor to a given address.",
                          [args, &set] { return RunGo(set.Database(), *args); });
  set.SetLongHelp(app, kGoLong);
  ExactArgs(app, args.get(), 1);
}

}  // namespace vintu::cmd
