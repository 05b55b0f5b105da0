#include "store/journal/journaled_tables.h"

#include <array>

#include <fmt/format.h>

namespace vintu::store::journal {
namespace {

constexpr std::string_view kTreeColumns[] = {
    "id",      "parent_id", "numeric_id",  "alias",       "title",      "status",
    "logged",  "prio",      "difficulty",  "estimate",    "category",   "tag",
    "message", "flags",     "time_opened", "time_closed", "created_at", "updated_at"};
// numeric_id is the rowid.
constexpr std::string_view kAddressColumns[] = {"id",          "parent_id",  "tln_id",
                                                "object_type", "object_id",  "alias",
                                                "special",     "created_at", "updated_at"};
constexpr std::string_view kDescColumns[] = {"id", "desc"};
constexpr std::string_view kIntervalColumns[] = {"id", "opening_interval", "closing_interval"};
constexpr std::string_view kCursorColumns[] = {"type", "cursor"};

constexpr std::array kTables = {
    JournaledTable{"tree", kTreeColumns},         JournaledTable{"address_space", kAddressColumns},
    JournaledTable{"descs", kDescColumns},        JournaledTable{"intervals", kIntervalColumns},
    JournaledTable{kCursorTable, kCursorColumns},
};

// The pending entry: the one numbered after the newest.
constexpr char kPendingEntrySql[] = "(SELECT IFNULL(max(number), 0) + 1 FROM journal_entries)";

// "json_object('a', OLD."a", 'b', OLD."b")".
std::string oldImage(const JournaledTable& table) {
  std::string pairs;
  for (std::string_view c : table.Columns) {
    pairs += fmt::format("{}'{}', OLD.\"{}\"", pairs.empty() ? "" : ", ", c, c);
  }
  return fmt::format("json_object({})", pairs);
}

// True when an update changed the row: its rowid or any column.
std::string changed(const JournaledTable& table) {
  std::string out = "OLD.rowid IS NOT NEW.rowid";
  for (std::string_view c : table.Columns) {
    out += fmt::format(" OR OLD.\"{}\" IS NOT NEW.\"{}\"", c, c);
  }
  return out;
}

std::string quotedColumns(const JournaledTable& table) {
  std::string out;
  for (std::string_view c : table.Columns)
    out += fmt::format("{}\"{}\"", out.empty() ? "" : ", ", c);
  return out;
}

// "$2 ->> '$.a', $2 ->> '$.b'" for the image bound as `param`.
std::string imageValues(const JournaledTable& table, std::string_view param) {
  std::string out;
  for (std::string_view c : table.Columns) {
    out += fmt::format("{}{} ->> '$.{}'", out.empty() ? "" : ", ", param, c);
  }
  return out;
}

}  // namespace

std::span<const JournaledTable> JournaledTables() { return kTables; }

const JournaledTable* FindJournaledTable(std::string_view name) {
  for (const JournaledTable& t : kTables) {
    if (t.Name == name) return &t;
  }
  return nullptr;
}

std::string RecordingTriggerName(const JournaledTable& table, std::string_view op) {
  return fmt::format("journal_{}_{}", table.Name, op);
}

std::string RecordingTriggerSql(const JournaledTable& table, std::string_view op) {
  const std::string name = RecordingTriggerName(table, op);
  if (op == kInsert) {
    return fmt::format(
        "CREATE TEMP TRIGGER IF NOT EXISTS {} AFTER INSERT ON main.\"{}\" BEGIN"
        " INSERT INTO journal_rows (entry, table_name, op, row_id)"
        " VALUES ({}, '{}', '{}', NEW.rowid); END",
        name, table.Name, kPendingEntrySql, table.Name, op);
  }
  if (op == kUpdate) {
    return fmt::format(
        "CREATE TEMP TRIGGER IF NOT EXISTS {} AFTER UPDATE ON "
        "main.\"{}\" WHEN {} BEGIN"
        " INSERT INTO journal_rows (entry, table_name, op, "
        "row_id, moved_to, image)"
        " VALUES ({}, '{}', '{}', OLD.rowid, NULLIF(NEW.rowid, "
        "OLD.rowid), {}); END",
        name, table.Name, changed(table), kPendingEntrySql, table.Name, op, oldImage(table));
  }
  return fmt::format(
      "CREATE TEMP TRIGGER IF NOT EXISTS {} AFTER DELETE ON main.\"{}\" BEGIN"
      " INSERT INTO journal_rows (entry, table_name, op, row_id, image)"
      " VALUES ({}, '{}', '{}', OLD.rowid, {}); END",
      name, table.Name, kPendingEntrySql, table.Name, op, oldImage(table));
}

std::string RestoreSql(const JournaledTable& table, std::string_view op) {
  if (op == kInsert) return fmt::format("DELETE FROM \"{}\" WHERE rowid = $1", table.Name);
  if (op == kUpdate) {
    std::string sets = "rowid = $1";
    for (std::string_view c : table.Columns) sets += fmt::format(", \"{}\" = $2 ->> '$.{}'", c, c);
    return fmt::format("UPDATE \"{}\" SET {} WHERE rowid = $3", table.Name, sets);
  }
  return fmt::format("INSERT INTO \"{}\" (rowid, {}) VALUES ($1, {})", table.Name,
                     quotedColumns(table), imageValues(table, "$2"));
}

}  // namespace vintu::store::journal
