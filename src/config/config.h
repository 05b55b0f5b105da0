// The configuration: the record read from config.toml in the working
// directory, its built-in defaults, and the values derived from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "types/error.h"
#include "types/time.h"

namespace vintu::config {

inline constexpr char kConfigFileName[] = "config.toml";

// The account's key and e-mail, the TOML table [Security].
struct Security {
  std::string PublicKeyFingerprint;
  std::string PrivateKeyLocation;
  std::string Email;

  bool operator==(const Security&) const = default;
};

struct Config {
  std::string DBFilePath;           // database
  std::string Editor;               // editor
  int64_t LogLevel = 0;             // log_level
  int64_t ParentHeight = 0;         // parent_height
  int64_t ChildDepth = 0;           // child_depth
  int64_t DaysPerWeek = 0;          // days_per_week
  int64_t HoursPerDay = 0;          // hours_per_day
  std::string DefaultTreeOrdering;  // default_tree_order
  int64_t DayStart = 0;             // day_start
  int64_t DayEnd = 0;               // day_end
  // integrity_check_every: write transactions between two quick checks of
  // the database file; 0 (or less) turns them off. Unlike the numbers above,
  // 0 is a value here: only an absent key means the default.
  std::optional<int64_t> IntegrityCheckEvery;
  // journal_entries: how many changes the journal keeps for `vintu undo`;
  // 0 (or less) turns it off. As above, only an absent key means the
  // default.
  std::optional<int64_t> JournalEntries;
  config::Security Security;        // [Security]

  // True exactly when DefaultTreeOrdering is "desc" (case-sensitive).
  bool DescOrder() const { return DefaultTreeOrdering == "desc"; }
  WorkWeek Week() const { return {DaysPerWeek, HoursPerDay}; }

  bool operator==(const Config&) const = default;
};

// The built-in defaults.
Config DefaultConfig();

// The configuration a run works with, and what loading it did.
struct Loaded {
  Config Settings;
  // When config.toml was missing and has been created: the two lines that
  // say so ("Config file did not exist, so it has been created.\n" and the
  // editor it was given), for the program to print; else "".
  std::string Notice;
};

// Loads config.toml. When the file is missing it is first created from the
// defaults, with the editor from GetDefaultEditor(). The result is the
// defaults (with that editor when the file was created) merged with the
// file's values (MergeConfigs). Errors: the file cannot be created, stat or
// read; the text is not valid TOML or holds a value of the wrong type (file
// left untouched).
Result<Loaded> LoadConfig();

// The configuration config.toml would give, read without creating or
// changing anything: the defaults when the file is missing. Errors: the file
// exists but cannot be read or decoded.
Result<Config> ReadExistingConfig();

// Each plain field from `b` unless it is zero or empty there; an optional
// field from `b` when it has a value there; Security from `b`.
Config MergeConfigs(const Config& a, const Config& b);

// $VISUAL, else $EDITOR, when set and not empty; else "editor" (Debian's
// choice among the installed editors) or "sensible-editor" when $PATH holds
// it; else "nano".
std::string GetDefaultEditor();

// Today (local date) at hour `config`.DayStart / DayEnd, minute 0; hours
// outside 0..23 roll over into neighbouring days.
Time DayStartToday(const Config& config);
Time DayEndToday(const Config& config);

// Writes `config` to config.toml (replacing it whole, permission bits 0666
// before the umask). On error the file is unchanged.
Result<> SaveConfig(const Config& config);

}  // namespace vintu::config
