/*
 * Reads, creates and saves config.toml in the working directory, supplies the built-in defaults
 * and picks a default editor. LoadConfig is a run's entry: on first use it writes the defaults to
 * the file, then reads and decodes the file and merges it over the defaults. ReadExistingConfig
 * does the same without writing. MergeConfigs decides field by field which of two records wins,
 * and DayStartToday and DayEndToday turn the configured hours into times.
 */
#include "config/config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <ctime>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "config/config_toml.h"
#include "fileio/fileio.h"
#include "types/types.h"

namespace vintu::config {
namespace {

// Editor stays empty here, because only LoadConfig chooses one, and only when it creates the file.
Config BuiltInDefaults() {
  Config c;
  c.DBFilePath = "database.db";
  c.LogLevel = 3;
  c.ParentHeight = 5;
  c.ChildDepth = 5;
  c.DaysPerWeek = 7;
  c.HoursPerDay = 24;
  c.DefaultTreeOrdering = "desc";
  c.DayStart = 9;
  c.DayEnd = 5;
  c.IntegrityCheckEvery = 500;
  c.JournalEntries = 1000;
  return c;
}

// Keeps today's local date and sets the hour with minute and second at 0. tm_isdst = -1 lets
// mktime work out daylight saving, and mktime normalises hours outside 0..23, e.g. hour 24 gives
// tomorrow at 00:00.
Time TodayAtHour(int64_t hour) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  local.tm_hour = static_cast<int>(hour);
  local.tm_min = 0;
  local.tm_sec = 0;
  local.tm_isdst = -1;
  return FromUnixSeconds(static_cast<int64_t>(std::mktime(&local)));
}

// True when a directory of $PATH holds an executable file `name`.
bool onPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string_view dirs = path;
  // The condition start <= size lets the loop visit an empty last entry after a trailing ':'. An
  // empty entry means the current directory, e.g. PATH "/bin:" tries "/bin/name" and then
  // "./name".
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = std::min(dirs.find(':', start), dirs.size());
    std::string_view dir = dirs.substr(start, end - start);
    std::string file = fmt::format("{}/{}", dir.empty() ? "." : dir, name);
    struct stat info {};
    // Only a regular file that this process may execute counts, so a directory or a 0644 file of
    // that name is skipped.
    if (stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(file.c_str(), X_OK) == 0) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

}  // namespace

Config DefaultConfig() { return BuiltInDefaults(); }

Result<Loaded> LoadConfig() {
  Config defaults = BuiltInDefaults();
  std::string notice;
  struct stat info {};
  // Only a missing file (ENOENT) leads to creating one; any other stat failure is returned as an
  // error.
  if (stat(kConfigFileName, &info) != 0) {
    if (errno != ENOENT) return std::unexpected(ErrnoError("stat", kConfigFileName, errno));
    defaults.Editor = GetDefaultEditor();
    auto written = fileio::WriteFileReplacing(kConfigFileName, EncodeConfig(defaults), 0666);
    if (!written) return std::unexpected(written.error());
    notice = fmt::format(
        "Config file did not exist, so it has been created.\n"
        "Config was initialize with the editor {}. Edit the config.toml to change "
        "your desired editor when writing item descriptions.\n",
        defaults.Editor);
  }

  // Even a just-written file is read back, so a first run's settings go through the same decode
  // and merge as later runs.
  auto text = fileio::ReadWholeFile(kConfigFileName);
  if (!text) return std::unexpected(text.error());
  auto decoded = DecodeConfig(*text);
  if (!decoded) return std::unexpected(decoded.error());
  return Loaded{MergeConfigs(defaults, *decoded), std::move(notice)};
}

Result<Config> ReadExistingConfig() {
  struct stat info {};
  if (stat(kConfigFileName, &info) != 0) {
    if (errno != ENOENT) return std::unexpected(ErrnoError("stat", kConfigFileName, errno));
    return BuiltInDefaults();
  }
  auto text = fileio::ReadWholeFile(kConfigFileName);
  if (!text) return std::unexpected(text.error());
  auto decoded = DecodeConfig(*text);
  if (!decoded) return std::unexpected(decoded.error());
  return MergeConfigs(BuiltInDefaults(), *decoded);
}

Config MergeConfigs(const Config& a, const Config& b) {
  Config m;
  m.DBFilePath = PickString(a.DBFilePath, b.DBFilePath);
  m.Editor = PickString(a.Editor, b.Editor);
  m.LogLevel = PickInt(a.LogLevel, b.LogLevel);
  m.ParentHeight = PickInt(a.ParentHeight, b.ParentHeight);
  m.ChildDepth = PickInt(a.ChildDepth, b.ChildDepth);
  m.DaysPerWeek = PickInt(a.DaysPerWeek, b.DaysPerWeek);
  m.HoursPerDay = PickInt(a.HoursPerDay, b.HoursPerDay);
  m.DefaultTreeOrdering = PickString(a.DefaultTreeOrdering, b.DefaultTreeOrdering);
  m.DayStart = PickInt(a.DayStart, b.DayStart);
  m.DayEnd = PickInt(a.DayEnd, b.DayEnd);
  // The optional fields take b's value whenever it is present, even 0, so a file can turn the
  // checks or the journal off. Only an absent key falls back to a.
  m.IntegrityCheckEvery = b.IntegrityCheckEvery ? b.IntegrityCheckEvery : a.IntegrityCheckEvery;
  m.JournalEntries = b.JournalEntries ? b.JournalEntries : a.JournalEntries;
  // Security always comes from b with no fallback.
  m.Security = b.Security;
  return m;
}

std::string GetDefaultEditor() {
  for (const char* variable : {"VISUAL", "EDITOR"}) {
    const char* editor = std::getenv(variable);
    // A set but empty VISUAL is skipped, so EDITOR is tried next.
    if (editor != nullptr && *editor != '\0') return editor;
  }
  for (const char* fallback : {"editor", "sensible-editor"}) {
    if (onPath(fallback)) return fallback;
  }
  return "nano";
}

Time DayStartToday(const Config& config) { return TodayAtHour(config.DayStart); }
Time DayEndToday(const Config& config) { return TodayAtHour(config.DayEnd); }

Result<> SaveConfig(const Config& config) {
  auto written = fileio::WriteFileReplacing(kConfigFileName, EncodeConfig(config), 0666);
  if (!written) return std::unexpected(written.error());
  return {};
}

}  // namespace vintu::config
