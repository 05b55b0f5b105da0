/*
 * Holds the table of config.toml keys, each pointing through a member pointer to its field in
 * Config or Security, and derives a key's default text from DefaultConfig. The variant's
 * alternative tells both the value's type and, for a pointer into Security, the table the key sits
 * under.
 */
#include "config/config_keys.h"

#include <array>

#include <fmt/format.h>

namespace vintu::config {
namespace {

// The order is the order config.toml is written in, with the [Security] keys last. The array's
// length is deduced from the entries.
constexpr std::array kKeys = {
    ConfigKey{"database", &Config::DBFilePath,
              "The SQLite file of the items, relative to the working directory."},
    ConfigKey{"editor", &Config::Editor,
              "The command that edits descriptions, run with the file as its last argument. "
              "Chosen when config.toml is first written."},
    ConfigKey{"log_level", &Config::LogLevel,
              "The least severe log lines shown on standard error: -1 trace, 0 debug, 1 info, "
              "2 warnings, 3 errors, 4 fatal errors."},
    ConfigKey{"parent_height", &Config::ParentHeight,
              "How many levels above the cursor the tree view shows."},
    ConfigKey{"child_depth", &Config::ChildDepth,
              "How many levels below the cursor the tree view shows."},
    ConfigKey{"days_per_week", &Config::DaysPerWeek,
              "The days in a week of work, for durations written in weeks."},
    ConfigKey{"hours_per_day", &Config::HoursPerDay,
              "The hours in a day of work, for durations written in days."},
    ConfigKey{"default_tree_order", &Config::DefaultTreeOrdering,
              "'desc' lists the newest items first; any other value, the oldest first."},
    ConfigKey{"day_start", &Config::DayStart,
              "The hour (0 to 23, local time) at which the autoscheduler's working day starts."},
    ConfigKey{"day_end", &Config::DayEnd,
              "The hour (0 to 23, local time) at which the autoscheduler's working day ends; "
              "the autoscheduler fails when it is not after the later of day_start and now."},
    ConfigKey{"integrity_check_every", &Config::IntegrityCheckEvery,
              "Write transactions between two quick checks of the database file; 0 turns them "
              "off."},
    ConfigKey{"journal_entries", &Config::JournalEntries,
              "How many changes the journal keeps for undo and history; 0 turns it off and "
              "forgets the journal at the next change."},
    ConfigKey{"public_key_fingerprint", &Security::PublicKeyFingerprint,
              "The fingerprint of the SSH key registered with the account server; written by "
              "register and change key."},
    ConfigKey{"private_key_location", &Security::PrivateKeyLocation,
              "The file of that key's private half, used when no SSH agent holds it."},
    ConfigKey{"email", &Security::Email,
              "The account's e-mail address; written by register and change email."},
};

}  // namespace

std::span<const ConfigKey> ConfigKeys() { return kKeys; }

bool InSecurityTable(const ConfigKey& key) {
  // Only keys of the [Security] table hold a pointer into Security, so the alternative alone
  // identifies the table.
  return std::holds_alternative<std::string Security::*>(key.Field);
}

std::string DefaultText(const ConfigKey& key) {
  // Each call builds a fresh default record and reads the key's member from it through the
  // pointer.
  const Config defaults = DefaultConfig();
  return std::visit(
      Overloaded{
          [&](std::string Config::*m) {
            // Strings are written as TOML literal strings, e.g. 'desc'. An empty default gives ""
            // (no default text) rather than ''.
            return (defaults.*m).empty() ? std::string() : fmt::format("'{}'", defaults.*m);
          },
          [&](int64_t Config::*m) { return std::to_string(defaults.*m); },
          [&](std::optional<int64_t> Config::*m) {
            // An optional with no value gives "", and one with a value gives its number, e.g.
            // "500" for integrity_check_every.
            return (defaults.*m) ? std::to_string(*(defaults.*m)) : std::string();
          },
          [](std::string Security::*) { return std::string(); },
      },
      key.Field);
}

}  // namespace vintu::config
