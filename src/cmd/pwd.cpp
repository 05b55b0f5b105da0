#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cmd/commands.h"
#include "interactions/cursor/cursor.h"
#include "libs/safetext/safetext.h"
#include "logger/logger.h"

namespace vintu::cmd {
namespace {

int RunPwd(localdb::Db& db) {
  auto cursor = interactions::cursor::Current(db);
  if (!cursor) {
    std::cout << fmt::format("Cannot load cursor: {}\n", cursor.error().text);
    return 1;
  }
  auto path = interactions::cursor::FullPath(db, *cursor);
  if (!path) return logger::Fatal("Could not compute full path.", path.error());
  std::cout << fmt::format("vintu://{}\n", libs::safetext::Printable(path->Path));
  return 0;
}

}  // namespace

void RegisterPwd(CommandSet& set) {
  auto args = std::make_shared<std::vector<std::string>>();
  CLI::App* app = set.Add(nullptr, "pwd", "Print the address the cursor is currently pointing to.",
                          [args, &set] { return RunPwd(set.Database()); });
  AnyArgs(app, args.get());
}

}  // namespace vintu::cmd
