/*
 * Registers and runs "clean". It moves the database file and its "-journal", "-wal" and "-shm"
 * companions aside, then config.toml, and prints where they went.
 */
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cmd/commands.h"
#include "config/config.h"
#include "fileio/backup.h"
#include "logger/logger.h"

namespace vintu::cmd {
namespace {

// Moves the database and config.toml aside to their numbered-backup names,
// so that the next run starts afresh and nothing is lost; prints both names.
int RunClean(const config::Config& c) {
  // The companion files move with the database, so none is left beside its path for the next run.
  auto database = fileio::MoveAside(c.DBFilePath, {"-journal", "-wal", "-shm"});
  if (!database) return logger::Fatal("Could not move the database aside.", database.error());
  // The database moves first; if moving the config then fails, the database stays moved aside.
  auto settings = fileio::MoveAside(config::kConfigFileName);
  if (!settings) return logger::Fatal("Could not move the config aside.", settings.error());
  std::cout << "Inital state clean.\n";
  std::string moved;
  // Each result is empty when there was nothing to move, so only moved files are named, joined by
  // " and ".
  if (*database) moved = fmt::format("{} to {}", c.DBFilePath, **database);
  if (*settings) {
    moved += fmt::format("{}{} to {}", moved.empty() ? "" : " and ", config::kConfigFileName,
                         **settings);
  }
  if (!moved.empty()) std::cout << fmt::format("Moved {}.\n", moved);
  return 0;
}

}  // namespace

void RegisterClean(CommandSet& set) {
  auto args = std::make_shared<std::vector<std::string>>();
  // The handler needs only the settings, which it reads when it runs.
  CLI::App* app = set.Add(nullptr, "clean", "Dev only: deletes database and config files.",
                          [&set] { return RunClean(set.Settings()); });
  set.SetLongHelp(app,
                  "Dev only: deletes database and config files. The next run starts afresh, and "
                  "nothing is lost: they are moved aside to their numbered-backup names "
                  "(database.db.~1~, config.toml.~1~, the first number free), which the command "
                  "prints.");
  AnyArgs(app, args.get());
}

}  // namespace vintu::cmd
