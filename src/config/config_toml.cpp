#include "config/config_toml.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <toml++/toml.h>

#include "config/config_keys.h"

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

std::optional<Error> ReadOptionalInt(const toml::table& table, std::string_view key,
                                     std::optional<int64_t>* out) {
  if (Lookup(table, key) == nullptr) return std::nullopt;
  int64_t value = 0;
  auto err = ReadInt(table, key, &value);
  if (!err) *out = value;
  return err;
}

// toml++ 3.3 asks whether a character is whitespace outside strings and
// comments, after a backslash in a multi-line basic string and after the
// whitespace that a line-ending backslash trims; for the characters below
// its generated table runs into undefined behaviour (an unreachable switch
// default). None of them is whitespace, nor valid TOML at those places.
bool breaksWhitespaceTest(char32_t c) {
  return (c >= 0xA1 && c <= 0x499) || (c >= 0x2C5E && c <= 0x2FFF) ||
         (c >= 0x3001 && c <= 0x3057) || (c >= 0xFB26 && c <= 0xFEFE);
}

// The two- or three-byte UTF-8 character that starts at `i`, or 0.
char32_t characterAt(std::string_view text, size_t i) {
  auto byte = [&](size_t k) -> char32_t {
    return k < text.size() ? static_cast<unsigned char>(text[k]) : 0;
  };
  const char32_t lead = byte(i);
  if ((lead & 0xE0) == 0xC0) return ((lead & 0x1F) << 6) | (byte(i + 1) & 0x3F);
  if ((lead & 0xF0) == 0xE0) {
    return ((lead & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
  }
  return 0;
}

bool isTomlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The characters besides space and tab that toml++ takes for horizontal
// whitespace; it skips them with the rest after a line-ending backslash.
bool isNonAsciiHorizontalSpace(char32_t c) {
  return c == 0xA0 || c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200B) ||
         c == 0x202F || c == 0x205F || c == 0x2060 || c == 0x3000 || c == 0xFEFF;
}

// The offset after the whitespace at `i` that toml++ skips after a
// line-ending backslash in a multi-line basic string: line breaks and every
// horizontal whitespace character, testing each character it meets.
size_t skipTrimmedWhitespace(std::string_view text, size_t i) {
  while (i < text.size()) {
    if (isTomlSpace(text[i])) {
      ++i;
      continue;
    }
    const char32_t c = characterAt(text, i);
    if (c == 0 || !isNonAsciiHorizontalSpace(c)) break;
    i += c < 0x800 ? 2 : 3;
  }
  return i;
}

// What ends a bare value (a number, a boolean, a date): whitespace, "]",
// "}", "," or "#".
bool endsBareValue(char c) {
  return isTomlSpace(c) || c == ']' || c == '}' || c == ',' || c == '#';
}

// The offset of the first character that toml++ cannot test for whitespace
// where it would (see breaksWhitespaceTest), or npos. Follows the text as
// the parser does as far as the text is valid TOML: keys and values, the
// arrays and inline tables that hold them, strings and comments.
size_t firstUntestableCharacter(std::string_view text) {
  auto untestable = [&](size_t i) {
    return i < text.size() && breaksWhitespaceTest(characterAt(text, i));
  };
  bool value = false;      // a value comes next (after "=", in an array), else a key
  std::vector<char> open;  // the arrays ("[") and inline tables ("{") around
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '#') {
      i = text.find('\n', i);
      if (i == std::string_view::npos) break;
      continue;
    }
    if (c == '\n' && open.empty()) value = false;
    if (isTomlSpace(c)) {
      ++i;
      continue;
    }
    if (c == '"' || c == '\'') {
      const bool escapes = c == '"';
      const std::string_view opening = text.substr(i, 3);
      if (opening.size() == 3 && opening[1] == c && opening[2] == c) {
        // A multi-line string, closed by three quotes that may follow one or two more.
        i += 3;
        while (i < text.size() && text.substr(i, 3) != opening) {
          if (!escapes || text[i] != '\\') {
            ++i;
            continue;
          }
          ++i;
          if (i < text.size() && isTomlSpace(text[i])) {
            i = skipTrimmedWhitespace(text, i);
            if (untestable(i)) return i;
            continue;
          }
          if (untestable(i)) return i;
          ++i;
        }
        i += 3;
        for (int extra = 0; extra < 2 && i < text.size() && text[i] == c; ++extra) ++i;
        continue;
      }
      // A one-line string ends at its quote or, unclosed, at the line's end.
      for (++i; i < text.size() && text[i] != c && text[i] != '\n'; ++i) {
        if (escapes && text[i] == '\\') ++i;
      }
      if (i < text.size() && text[i] == c) ++i;
      continue;
    }
    if (c == '}' || (value && c == ']')) {
      if (!open.empty()) open.pop_back();
      value = true;
      ++i;
      continue;
    }
    if (c == ',') {
      value = open.empty() || open.back() == '[';
      ++i;
      continue;
    }
    if (!value) {
      if (c == '=') value = true;
      if (untestable(i)) return i;
      ++i;
      continue;
    }
    if (c == '[' || c == '{') {
      open.push_back(c);
      value = c == '[';
      ++i;
      continue;
    }
    // A bare value runs to the next character that ends it, quotes included.
    for (; i < text.size() && !endsBareValue(text[i]); ++i) {
      if (untestable(i)) return i;
    }
  }
  return std::string_view::npos;
}

// The 1-based line of byte `offset`.
size_t lineOf(std::string_view text, size_t offset) {
  return 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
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
      "{}"
      "{}"
      "\n"
      "[Security]\n"
      "public_key_fingerprint = {}\n"
      "private_key_location = {}\n"
      "email = {}\n",
      Quote(c.DBFilePath), Quote(c.Editor), c.LogLevel, c.ParentHeight, c.ChildDepth, c.DaysPerWeek,
      c.HoursPerDay, Quote(c.DefaultTreeOrdering), c.DayStart, c.DayEnd,
      c.IntegrityCheckEvery ? fmt::format("integrity_check_every = {}\n", *c.IntegrityCheckEvery)
                            : std::string(),
      c.JournalEntries ? fmt::format("journal_entries = {}\n", *c.JournalEntries) : std::string(),
      Quote(c.Security.PublicKeyFingerprint), Quote(c.Security.PrivateKeyLocation),
      Quote(c.Security.Email));
}

Result<Config> DecodeConfig(std::string_view text) {
  if (size_t at = firstUntestableCharacter(text); at != std::string_view::npos) {
    return Fail(fmt::format("toml: line {}: unexpected character U+{:04X}", lineOf(text, at),
                            static_cast<uint32_t>(characterAt(text, at))));
  }
  toml::table table;
  try {
    table = toml::parse(text, std::string_view("config.toml"));
  } catch (const toml::parse_error& e) {
    return Fail(fmt::format("toml: line {}: {}", e.source().begin.line, e.description()));
  }

  Config c;
  const toml::node* security = Lookup(table, "security");
  for (const ConfigKey& key : ConfigKeys()) {
    std::optional<Error> err = std::visit(
        Overloaded{
            [&](std::string Config::*m) { return ReadString(table, key.Name, &(c.*m)); },
            [&](int64_t Config::*m) { return ReadInt(table, key.Name, &(c.*m)); },
            [&](std::optional<int64_t> Config::*m) {
              return ReadOptionalInt(table, key.Name, &(c.*m));
            },
            [&](std::string Security::*m) -> std::optional<Error> {
              if (security == nullptr) return std::nullopt;
              if (!security->is_table()) return Incompatible("Security", *security, "table");
              return ReadString(*security->as_table(), key.Name, &(c.Security.*m));
            },
        },
        key.Field);
    if (err) return std::unexpected(*err);
  }
  return c;
}

}  // namespace vintu::config
