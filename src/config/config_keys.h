// The keys of config.toml: each key's place in the record, its meaning, and
// how its built-in default reads. The decoder reads the file through this
// table and the manual page lists it, so the two cannot disagree.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "config/config.h"

namespace vintu::config {

struct ConfigKey {
  std::string_view Name;  // as written in config.toml; Security's keys under [Security]
  std::variant<std::string Config::*, int64_t Config::*, std::optional<int64_t> Config::*,
               std::string Security::*>
      Field;
  std::string_view Meaning;  // one or two sentences for the manual page
};

// One visitor of a ConfigKey's Field made of a lambda per member type.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// Every key, in the order config.toml is written: the top-level keys, then
// those of [Security].
std::span<const ConfigKey> ConfigKeys();

// True for a key of the [Security] table.
bool InSecurityTable(const ConfigKey& key);

// The key's value in DefaultConfig() as TOML text ("9", "'desc'"), or ""
// when it has none there (the editor, which the first run chooses, and the
// account's keys).
std::string DefaultText(const ConfigKey& key);

}  // namespace vintu::config
