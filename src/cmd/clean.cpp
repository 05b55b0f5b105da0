#include <cerrno>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cmd/commands.h"
#include "config/config.h"
#include "logger/logger.h"

namespace vintu::cmd {
namespace {

// Removes `path`; a missing file is not an error.
bool RemoveIfPresent(const std::string& path, Error* err) {
  if (std::remove(path.c_str()) == 0 || errno == ENOENT) return true;
  *err = ErrnoError("remove", path, errno);
  return false;
}

int RunClean(const config::Config& c) {
  Error err;
  if (!RemoveIfPresent(c.DBFilePath, &err)) {
    return logger::Fatal("Could not remove database.", err);
  }
  if (!RemoveIfPresent(config::kConfigFileName, &err)) {
    return logger::Fatal("Could not remove config.", err);
  }
  std::cout << "Inital state clean.\n";
  return 0;
}

}  // namespace

void RegisterClean(CommandSet& set) {
  auto args = std::make_shared<std::vector<std::string>>();
  CLI::App* app = set.Add(nullptr, "clean", "Dev only: deletes database and config files.",
                          [&set] { return RunClean(set.Settings()); });
  AnyArgs(app, args.get());
}

}  // namespace vintu::cmd
