// The tables the change journal records, with their named columns: the one
// list from which every statement that records or restores a row is built,
// so a table or column name never comes from the journal's own text. The
// search index (derived from these tables, kept by its own triggers), the
// numbered references, the estimators and the accounts are not journaled.
#pragma once

#include "localdb/database_layer.h"

#include <span>
#include <string>
#include <string_view>

namespace vintu::store::journal {

// The three kinds of change, as journal_rows.op stores them.
inline constexpr std::string_view kInsert = "insert";
inline constexpr std::string_view kUpdate = "update";
inline constexpr std::string_view kDelete = "delete";

struct JournaledTable {
  std::string_view Name;
  // Every column but a rowid alias (address_space.numeric_id), which the
  // journal keeps as the row's rowid.
  std::span<const std::string_view> Columns;
};

// The journaled tables: tree, address_space (addresses, aliases and the
// queue's entries), descs, intervals (timers), and cursors (where a change
// leaves the cursor; a change of nothing else is not kept).
std::span<const JournaledTable> JournaledTables();

// The journaled table named `name`, or null for any other name.
const JournaledTable* FindJournaledTable(std::string_view name);

// The name of the table whose changes alone make no entry: the cursor's.
inline constexpr std::string_view kCursorTable = "cursors";

// The TEMP trigger that records `op` (kInsert, kUpdate or kDelete) on
// `table` into the pending entry, the one numbered after the newest: an
// insert as its rowid, an update (only one that changes a value) or a delete
// as the rowid and a JSON object of the row's columns before the change.
std::string RecordingTriggerSql(const JournaledTable& table, std::string_view op);

// The name RecordingTriggerSql gives its trigger ("journal_tree_insert").
std::string RecordingTriggerName(const JournaledTable& table, std::string_view op);

// The statement that takes back `op` on `table`, with its parameters:
// - kInsert: "DELETE ... WHERE rowid = $1" ($1 the row's rowid);
// - kUpdate: "UPDATE ... SET rowid = $1, <each column> = $2 ->> '$.<column>'
//   WHERE rowid = $3" ($1 the rowid before, $2 the image, $3 the rowid after);
// - kDelete: "INSERT ... (rowid, <columns>) VALUES ($1, $2 ->> ...)" ($1 the
//   rowid, $2 the image).
std::string RestoreSql(const JournaledTable& table, std::string_view op);

}  // namespace vintu::store::journal
