/*
 * Defines the fixed list of journaled tables and their columns, and converts between captured
 * rows, JSON images and the statements that restore them. ImageJson and KeyJson write values
 * through appendValue and appendString; RestoreSql and KeyExistsSql take every table and column
 * name from kTables and read each value from the bound JSON with ->>, so the journal's text is
 * only ever bound as data. WatchedTables gives the change capture each table's declared width,
 * with the rowid alias counted back in.
 */
#include "store/journal/journaled_tables.h"

#include <array>
#include <cmath>
#include <iterator>
#include <variant>

#include <fmt/format.h>

namespace vintu::store::journal {
namespace {

constexpr std::string_view kTreeColumns[] = {
    "id",      "parent_id", "numeric_id",  "alias",       "title",      "status",
    "logged",  "prio",      "difficulty",  "estimate",    "category",   "tag",
    "message", "flags",     "time_opened", "time_closed", "created_at", "updated_at"};
// numeric_id, the fourth declared column, is the rowid.
constexpr std::string_view kAddressColumns[] = {"id",          "parent_id",  "tln_id",
                                                "object_type", "object_id",  "alias",
                                                "special",     "created_at", "updated_at"};
constexpr std::string_view kDescColumns[] = {"id", "desc"};
constexpr std::string_view kIntervalColumns[] = {"id", "opening_interval", "closing_interval"};
constexpr std::string_view kCursorColumns[] = {"type", "cursor"};

// The order here is the order JournaledTables and WatchedTables return.
constexpr std::array kTables = {
    JournaledTable{"tree", kTreeColumns},
    JournaledTable{"address_space", kAddressColumns, 3},
    JournaledTable{"descs", kDescColumns},
    JournaledTable{"intervals", kIntervalColumns},
    JournaledTable{kCursorTable, kCursorColumns},
};

// The declared width the capture checks against: address_space names 9 columns plus its alias, 10;
// descs names 2, so a descs row with 3 columns fails the capture.
int declaredColumns(const JournaledTable& t) {
  return static_cast<int>(t.Columns.size()) + (t.RowIdAliasAt >= 0 ? 1 : 0);
}

// Escapes only a quote, a backslash and bytes below 0x20; every other byte, any byte of 0x80 or
// above included, is copied as it is, so text that is not UTF-8 keeps its bytes.
void appendString(std::string& out, std::string_view text) {
  out += '"';
  size_t plain = 0;  // where the run of bytes written as they are begins
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    // Compared as unsigned because char may be signed, where 0xFF would read as negative and pass
    // the below-0x20 test wrongly.
    if (c != '"' && c != '\\' && byte >= 0x20) continue;
    out.append(text.substr(plain, i - plain));
    plain = i + 1;
    if (byte < 0x20) {
      fmt::format_to(std::back_inserter(out), "\\u{:04x}", byte);
    } else {
      out += '\\';
      out += c;
    }
  }
  out.append(text.substr(plain));
  out += '"';
}

void appendValue(std::string& out, const localdb::CapturedValue& value) {
  if (const auto* i = std::get_if<int64_t>(&value)) {
    fmt::format_to(std::back_inserter(out), "{}", *i);
  } else if (const auto* d = std::get_if<double>(&value)) {
    // As SQLite's own JSON writes what JSON cannot hold.
    if (std::isnan(*d)) {
      out += "null";
    } else if (std::isinf(*d)) {
      // 9e999 exceeds the largest double, so reading it back yields infinity again.
      out += *d > 0 ? "9e999" : "-9e999";
    } else {
      // fmt's default gives the shortest text that reads back to the same double, e.g. 0.1 as
      // "0.1" and 1e300 as "1e+300".
      std::string number = fmt::format("{}", *d);
      // A whole number written without a point would read back as an integer.
      if (number.find_first_of(".eE") == std::string::npos) number += ".0";
      out += number;
    }
  } else if (const auto* s = std::get_if<std::string>(&value)) {
    appendString(out, *s);
  } else {
    // The remaining alternative of the captured value, written as JSON null.
    out += "null";
  }
}

}  // namespace

std::span<const JournaledTable> JournaledTables() { return kTables; }

// An exact, case-sensitive comparison of names; null for anything else.
const JournaledTable* FindJournaledTable(std::string_view name) {
  for (const JournaledTable& t : kTables) {
    if (t.Name == name) return &t;
  }
  return nullptr;
}

std::vector<localdb::WatchedTable> WatchedTables() {
  std::vector<localdb::WatchedTable> out;
  for (const JournaledTable& t : kTables) out.push_back({t.Name, declaredColumns(t)});
  return out;
}

std::string_view OpName(localdb::ChangeKind kind) {
  switch (kind) {
    case localdb::ChangeKind::kInsert:
      return kInsert;
    case localdb::ChangeKind::kUpdate:
      return kUpdate;
    case localdb::ChangeKind::kDelete:
      return kDelete;
  }
  // Reached only for a value outside the three enumerators.
  return kInsert;
}

std::string ImageJson(const JournaledTable& table, const std::vector<localdb::CapturedValue>& old) {
  std::string out = "{";
  size_t named = 0;
  // The values pair with the names in order, skipping the alias's index: for address_space value 3
  // is left out and values 4 to 9 take names 3 to 8. The loop stops when the names run out.
  for (size_t i = 0; i < old.size() && named < table.Columns.size(); ++i) {
    if (static_cast<int>(i) == table.RowIdAliasAt) continue;
    if (named > 0) out += ',';
    appendString(out, table.Columns[named++]);
    out += ':';
    appendValue(out, old[i]);
  }
  out += '}';
  return out;
}

std::string KeyJson(const JournaledTable& table, const localdb::CapturedValue& key) {
  std::string out = "{";
  appendString(out, table.Columns.front());
  out += ':';
  appendValue(out, key);
  out += '}';
  return out;
}

// IS makes a NULL key in the image match a NULL key in the table, where = would match nothing.
std::string KeyExistsSql(const JournaledTable& table) {
  const std::string_view key = table.Columns.front();
  return fmt::format("SELECT EXISTS (SELECT 1 FROM \"{}\" WHERE \"{}\" IS $1 ->> '$.{}')",
                     table.Name, key, key);
}

std::string RestoreSql(const JournaledTable& table, std::string_view op) {
  const std::string_view key = table.Columns.front();
  // Taking back an insert deletes the row, but only while its key is still the one recorded.
  if (op == kInsert) {
    return fmt::format("DELETE FROM \"{}\" WHERE rowid = $1 AND \"{}\" IS $2 ->> '$.{}'",
                       table.Name, key, key);
  }
  std::string values;
  for (std::string_view c : table.Columns) {
    values += fmt::format("{}$2 ->> '$.{}'", values.empty() ? "" : ", ", c);
  }
  if (op == kUpdate) {
    // Setting rowid back to $1 returns a row that the update moved to its rowid of before.
    std::string sets = "rowid = $1";
    for (std::string_view c : table.Columns) sets += fmt::format(", \"{}\" = $2 ->> '$.{}'", c, c);
    return fmt::format("UPDATE \"{}\" SET {} WHERE rowid = $3 AND \"{}\" IS $2 ->> '$.{}'",
                       table.Name, sets, key, key);
  }
  std::string columns;
  for (std::string_view c : table.Columns) {
    columns += fmt::format("{}\"{}\"", columns.empty() ? "" : ", ", c);
  }
  // Taking back a delete inserts the row again under its old rowid.
  return fmt::format("INSERT INTO \"{}\" (rowid, {}) VALUES ($1, {})", table.Name, columns, values);
}

}  // namespace vintu::store::journal
