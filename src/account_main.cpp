// vintu-account: the companion program that vintu hands the account commands
// to. It runs the same entry sequence (configuration, logging, database) and
// the same command set, with the companion commands' handlers.
#include <cstdlib>
#include <iostream>

#include <fmt/format.h>

#include "account/client/client.h"
#include "account/cmd/account.h"
#include "cmd/commands.h"
#include "colormgmt/colormgmt.h"
#include "colormgmt/terminal_width.h"
#include "config/config.h"
#include "interactions/init/init.h"
#include "interactions/journal/recording.h"
#include "logger/logger.h"

int main(int argc, char** argv) {
  using namespace vintu;
  config::Config settings = config::DefaultConfig();
  if (auto loaded = config::LoadConfig(); loaded) {
    std::cout << loaded->Notice;
    settings = std::move(loaded->Settings);
  } else {
    std::cout << "Cannot read config file, using default configs." << std::flush;
  }
  logger::Setup(settings.LogLevel);
  auto db = interactions::init::InitDatabase(settings);
  if (!db) {
    if (db.error().PlainLine) return logger::PlainFatalLine(db.error().Cause);
    return logger::ExitStatus(
        logger::Fatal(fmt::format("Could not init local DB: {}", db.error().Cause.text)));
  }
  // Every change the command commits (autoscheduler -c) is recorded in the
  // change journal, after every b-tree's root is read.
  db->SetWriteHook(
      interactions::journal::Hook(interactions::journal::CommandLineText({argv + 1, argv + argc}),
                                  settings.JournalEntries.value_or(0), true));
  const clients::ClientOptions server = clients::StandardOptions(
      std::getenv("VINTU_SERVER"), std::getenv("VINTU_TEST_CALENDAR_TIMEOUT_MS"));
  return logger::ExitStatus(cmd::Execute(argc, argv, settings,
                      colormgmt::Palette(colormgmt::DecideForThisProcess()),
                      colormgmt::DecideColumnsForThisProcess(), *db,
                      cmd::CompanionCommandHandlers(server)));
}
