/*
 * Checks the key table against EncodeConfig's output, in count, names and order, and checks the
 * default text each key reports.
 */
#include "config/config_keys.h"

#include <string>

#include <gtest/gtest.h>

#include "config/config_toml.h"

namespace vintu::config {
namespace {

TEST(ConfigKeys, NamesEveryKeyThatConfigTomlHolds) {
  Config full = DefaultConfig();
  full.Editor = "vi";
  full.Security = {"SHA256:x", "/k", "me@example.com"};
  const std::string text = EncodeConfig(full);
  size_t assignments = 0;
  // With editor and Security set, every key is written with a value, so counting " = " gives one
  // per key to compare with the table's size.
  for (size_t at = text.find(" = "); at != std::string::npos; at = text.find(" = ", at + 1)) {
    ++assignments;
  }
  EXPECT_EQ(assignments, ConfigKeys().size()) << text;
  bool security = false;
  for (const ConfigKey& key : ConfigKeys()) {
    SCOPED_TRACE(key.Name);
    // Prefixing a newline anchors the match at a line start, so a key is not found inside another
    // line.
    EXPECT_NE(std::string::npos, ("\n" + text).find("\n" + std::string(key.Name) + " = "));
    EXPECT_FALSE(key.Meaning.empty());
    // The [Security] keys come last, as in the file.
    EXPECT_TRUE(InSecurityTable(key) || !security);
    // Once a Security key has been seen, every later key must be one too.
    security = InSecurityTable(key);
  }
}

TEST(ConfigKeys, DefaultsReadAsInTheFile) {
  const std::pair<std::string_view, std::string> cases[] = {
      {"database", "'database.db'"},
      {"editor", ""},
      {"log_level", "3"},
      {"default_tree_order", "'desc'"},
      {"day_start", "9"},
      {"day_end", "5"},
      {"hours_per_day", "24"},
      {"integrity_check_every", "500"},
      {"journal_entries", "1000"},
      {"email", ""},
  };
  for (const auto& [name, want] : cases) {
    SCOPED_TRACE(name);
    const ConfigKey* found = nullptr;
    for (const ConfigKey& key : ConfigKeys()) {
      if (key.Name == name) found = &key;
    }
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(want, DefaultText(*found));
  }
}

}  // namespace
}  // namespace vintu::config
