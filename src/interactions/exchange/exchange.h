// Moving subtrees in and out of the database in the export format: reading
// a subtree with everything stored about it, and creating imported items.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exchange/exchange.h"
#include "localdb/db_handle.h"
#include "types/error.h"

namespace vintu::interactions::exchange {

// Calls `write` on each item export writes for the address `id`, in
// document order (each item followed by its subtree, children in tree
// order), with its extras (depth 1 for a top item, timer, queue
// membership): the item with its whole subtree; for a top-level namespace
// ("you"), which is no item of the user's, its children with theirs. An
// address without an item row is left out with its subtree. All is read in
// one statement in one read transaction, so `write` should not wait on
// anything outside the process. Returns the depth of the deepest item (0
// for none), or, at the first item deeper than `max_depth`, its depth: the
// walk ends there, and what was written should be discarded. Errors: no
// such item (NoRows); the first error of `write`, which ends the walk;
// database errors.
Result<int> ForEachExportItem(
    localdb::Db& db, std::string_view id, int max_depth,
    const std::function<Result<>(const TreeRecord&, const vintu::exchange::ItemExtras&)>& write);

// What an import did, or why it did nothing.
struct ImportOutcome {
  int64_t Created = 0;
  // One line per alias that is taken among its new siblings ("alias \"x\" of
  // $.items[0] is taken under the destination"); nothing was written when
  // there are any.
  std::vector<std::string> Conflicts;
  // One line per alias given a suffix ("alias \"x\" of $.items[0] became
  // \"x-2\"").
  std::vector<std::string> Renamed;
};

// Creates the items of `items` (in document order, as ParseExport gives
// them) as new items (new ids and numbers, in that order) under
// `parent_id`, keeping every field, description, timer
// and the item times; queue membership is not imported. An alias already
// used by a sibling (an existing child of `parent_id` or an earlier imported
// sibling) is a conflict; with `rename_aliases` it gets the first free
// suffix "-2", "-3", ... instead. All in one write transaction, its rows
// written many to a statement with the triggers off and the new items then
// indexed in one statement: with conflicts, or on error, nothing is
// written. Errors: no such parent (NoRows); an item deeper than one below
// the item before it; database errors.
Result<ImportOutcome> Import(localdb::Db& db, vintu::exchange::ItemList items,
                             std::string_view parent_id, bool rename_aliases);

}  // namespace vintu::interactions::exchange
