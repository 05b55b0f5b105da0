#include "config/config_toml.h"

#include <cctype>
#include <cstdint>
#include <optional>

#include <fmt/format.h>
#include <toml++/toml.h>

namespace vintu::config {
namespace {

// A TOML literal string ('...') cannot hold a quote, a line break or control
// characters other than tab; anything else is written as a basic string.
std::string Quote(std::string_view text) {
  bool literal = true;
  for (unsigned char c : text) {
    if (c == '\'' || (c < 0x20 && c != '\t') || c == 0x7f) literal = false;
  }
  if (literal) return fmt::format("'{}'", text);
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{:04X}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The node under `key`: the exact key first, then any key whose lower-case form matches.
const toml::node* Lookup(const toml::table& table, std::string_view key) {
  if (const toml::node* exact = table.get(key)) return exact;
  for (const auto& [k, v] : table) {
    if (Lower(k.str()) == key) return &v;
  }
  return nullptr;
}

std::string TypeName(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table: return "table";
    case toml::node_type::array: return "array";
    case toml::node_type::string: return "string";
    case toml::node_type::integer: return "integer";
    case toml::node_type::floating_point: return "float";
    case toml::node_type::boolean: return "boolean";
    default: return "datetime";
  }
}

Error Incompatible(std::string_view key, const toml::node& node, std::string_view want) {
  return Error{ErrorCode::kOther,
               fmt::format("toml: line {} (last key \"{}\"): incompatible types: TOML value has "
                           "type {}; destination has type {}",
                           node.source().begin.line, key, TypeName(node), want)};
}

std::optional<Error> ReadString(const toml::table& table, std::string_view key, std::string* out) {
  const toml::node* node = Lookup(table, key);
  if (node == nullptr) return std::nullopt;
  if (!node->is_string()) return Incompatible(key, *node, "string");
  *out = node->as_string()->get();
  return std::nullopt;
}

std::optional<Error> ReadInt(const toml::table& table, std::string_view key, int64_t* out) {
  const toml::node* node = Lookup(table, key);
  if (node == nullptr) return std::nullopt;
  if (!node->is_integer()) return Incompatible(key, *node, "integer");
  *out = node->as_integer()->get();
  return std::nullopt;
}

}  // namespace

std::string EncodeConfig(const Config& c) {
  return fmt::format(
      "database = {}\n"
      "editor = {}\n"
      "log_level = {}\n"
      "parent_height = {}\n"
      "child_depth = {}\n"
      "days_per_week = {}\n"
      "hours_per_day = {}\n"
      "default_tree_order = {}\n"
      "day_start = {}\n"
      "day_end = {}\n"
      "\n"
      "[Security]\n"
      "public_key_fingerprint = {}\n"
      "private_key_location = {}\n"
      "email = {}\n",
      Quote(c.DBFilePath), Quote(c.Editor), c.LogLevel, c.ParentHeight, c.ChildDepth,
      c.DaysPerWeek, c.HoursPerDay, Quote(c.DefaultTreeOrdering), c.DayStart, c.DayEnd,
      Quote(c.Security.PublicKeyFingerprint), Quote(c.Security.PrivateKeyLocation),
      Quote(c.Security.Email));
}

Result<Config> DecodeConfig(std::string_view text) {
  toml::table table;
  try {
    table = toml::parse(text, std::string_view("config.toml"));
  } catch (const toml::parse_error& e) {
    return Fail(fmt::format("toml: line {}: {}", e.source().begin.line, e.description()));
  }

  Config c;
  std::optional<Error> err;
  if ((err = ReadString(table, "database", &c.DBFilePath)) ||
      (err = ReadString(table, "editor", &c.Editor)) ||
      (err = ReadInt(table, "log_level", &c.LogLevel)) ||
      (err = ReadInt(table, "parent_height", &c.ParentHeight)) ||
      (err = ReadInt(table, "child_depth", &c.ChildDepth)) ||
      (err = ReadInt(table, "days_per_week", &c.DaysPerWeek)) ||
      (err = ReadInt(table, "hours_per_day", &c.HoursPerDay)) ||
      (err = ReadString(table, "default_tree_order", &c.DefaultTreeOrdering)) ||
      (err = ReadInt(table, "day_start", &c.DayStart)) ||
      (err = ReadInt(table, "day_end", &c.DayEnd))) {
    return std::unexpected(*err);
  }

  if (const toml::node* node = Lookup(table, "security")) {
    const toml::table* security = node->as_table();
    if (security == nullptr) return std::unexpected(Incompatible("Security", *node, "table"));
    if ((err = ReadString(*security, "public_key_fingerprint",
                          &c.Security.PublicKeyFingerprint)) ||
        (err = ReadString(*security, "private_key_location", &c.Security.PrivateKeyLocation)) ||
        (err = ReadString(*security, "email", &c.Security.Email))) {
      return std::unexpected(*err);
    }
  }
  return c;
}

}  // namespace vintu::config
