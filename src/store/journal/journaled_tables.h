// The tables the change journal records, with their named columns: the one
// list from which every statement that restores a row is built and every
// row image is written, so a table or column name never comes from the
// journal's own text. The search index (derived from these tables, kept by
// its own triggers), the numbered references, the estimators and the
// accounts are not journaled.
#pragma once

#include "localdb/database_layer.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "localdb/change_capture.h"

namespace vintu::store::journal {

// The three kinds of change, as journal_rows.op stores them.
inline constexpr std::string_view kInsert = "insert";
inline constexpr std::string_view kUpdate = "update";
inline constexpr std::string_view kDelete = "delete";

struct JournaledTable {
  std::string_view Name;
  // Every column in the order the table declares them, but a rowid alias
  // (address_space.numeric_id), which the journal keeps as the row's rowid.
  // The first is the row's key (its id, the cursor's type): a restore checks
  // that the row under the rowid is still the one the journal saw.
  std::span<const std::string_view> Columns;
  // Where the rowid alias stands among the declared columns; -1: none.
  int RowIdAliasAt = -1;
};

// The journaled tables: tree, address_space (addresses, aliases and the
// queue's entries), descs, intervals (timers), and cursors (where a change
// leaves the cursor; a change of nothing else is not kept).
std::span<const JournaledTable> JournaledTables();

// The journaled table named `name`, or null for any other name.
const JournaledTable* FindJournaledTable(std::string_view name);

// The journaled tables as the change capture watches them, in the same order.
std::vector<localdb::WatchedTable> WatchedTables();

// The name of the table whose changes alone make no entry: the cursor's.
inline constexpr std::string_view kCursorTable = "cursors";

// The change's kind as journal_rows.op stores it.
std::string_view OpName(localdb::ChangeKind kind);

// The JSON object of `old` (every declared column of a row of `table`, in
// order) keyed by the column names, the rowid alias left out: numbers as
// numbers (reals exactly), texts as strings (their bytes kept, quotes,
// backslashes and control characters escaped), NULL as null.
std::string ImageJson(const JournaledTable& table, const std::vector<localdb::CapturedValue>& old);

// The image of an inserted row: its key alone ({"id": ...}).
std::string KeyJson(const JournaledTable& table, const localdb::CapturedValue& key);

// The statement that takes back `op` on `table`, with its parameters; a
// row whose key is not the image's is left alone:
// - kInsert: "DELETE ... WHERE rowid = $1 AND <key> IS $2 ->> '$.<key>'"
//   ($1 the row's rowid, $2 the image);
// - kUpdate: "UPDATE ... SET rowid = $1, <each column> = $2 ->> '$.<column>'
//   WHERE rowid = $3 AND <key> IS ..." ($1 the rowid before, $2 the image,
//   $3 the rowid after);
// - kDelete: "INSERT ... (rowid, <columns>) VALUES ($1, $2 ->> ...)" ($1 the
//   rowid, $2 the image).
std::string RestoreSql(const JournaledTable& table, std::string_view op);

// "SELECT EXISTS (... WHERE <key> IS $1 ->> '$.<key>')": whether a row of
// `table` has the key of the image $1.
std::string KeyExistsSql(const JournaledTable& table);

}  // namespace vintu::store::journal
