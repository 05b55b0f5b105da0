// Item operations: the one place where items are created, updated, deleted,
// loaded, copied and moved. An item lives twice, as an address row and an
// item row under the same id; every operation keeps the two in step. Every
// operation that writes runs in one write transaction, together with the
// checks that guard its writes; every one that reads several statements
// reads them in one read transaction.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "localdb/db_handle.h"
#include "types/error.h"
#include "types/time.h"
#include "types/tree_record.h"
#include "types/types.h"

namespace vintu::interactions::node {

// Creates an item with the content and alias of `tree_node` under
// `location_id` (under the "user" cursor's address when empty) and returns
// its id. Errors: the cursor or the parent cannot be found (NoRows); store
// errors. Nothing is written on error.
Result<std::string> CreateNodeWithAddress(localdb::Db& db, const TreeRecord& tree_node,
                                          std::string_view location_id);

// CreateNodeWithAddress, then, when `open_timer`, starts the new item's timer
// in the same transaction. A timer that cannot be started is logged as the
// warning "Could not open interval: {}" and the item is kept.
Result<std::string> CreateItem(localdb::Db& db, const TreeRecord& tree_node, std::string_view location_id,
                               bool open_timer);

// Adds `log_duration` to the item's logged time and writes the fields that
// `tree_node` carries (empty texts and zeros keep the stored values; flag
// bits are only added; a non-empty alias renames the address row too). The
// read and the writes are one transaction. Errors: no such item (NoRows);
// store errors.
Result<> UpdateNodeWithAddress(localdb::Db& db, std::string_view cursor_id, Duration log_duration,
                               TreeRecord tree_node);

// What the update command changes on one item.
struct ItemChange {
  TreeRecord fields;    // Logged is ignored: `log` is added instead
  Duration log{0};      // added to the logged time
  bool open_timer = false;
  bool close_timer = false;
  std::optional<std::string> desc;  // replaces the description when set
};

// The step of ChangeItem that failed, with its error.
struct ChangeFailure {
  // kLogged: the logged time would leave the nanosecond range ("duration
  // out of range").
  enum class Step { kOpenTimer, kCloseTimer, kClearTimer, kLogged, kUpdate, kDesc };
  Step step;
  Error error;
};

// Applies `change` to the item `id` in one transaction, in this order:
// opens the timer (a timer that already runs is closed first and its time
// added to the logged time, so no tracked time is dropped), closes it (its
// time is added to the logged time and the logged bit set) and clears it,
// updates the fields as UpdateNodeWithAddress, then stores the description.
// On failure nothing is written and the failing step is returned.
std::expected<void, ChangeFailure> ChangeItem(localdb::Db& db, std::string_view id, const ItemChange& change);

// Deletes `selected_id`, with its subtree when `recursive`, else handing its
// children to its parent, and points the "user" cursor at the address the
// cursor should move to, all in one transaction; returns that address (none,
// and nothing changed, when `selected_id` does not exist). `cursor_id` is
// where the cursor stood when the command started. Lines for the command to
// print go to `trace` (address::DeleteAddressNonRecursive).
Result<std::optional<ThinAddress>> DeleteNode(localdb::Db& db, std::string_view cursor_id,
                                              std::string_view selected_id, bool recursive,
                                              std::string& trace);

// The tree around `cursor_id`: up to `parent_height` ancestors, the item and
// its descendants down to `child_depth` levels, siblings newest first when
// `desc`. Aggregated totals are filled for items whose aggregate bit is set,
// and TimerStarted for items whose timer runs.
// Everything is read in one read transaction. On failure appends "Could not
// get parent addresses: {}", "Could not find children: {}", "Error getting
// trees: {}", "Could not read running timers: {}" or "Could not transform addresses,treeRecords
// into tree: {}", each with a line end, to `trace` (for the command to print) and returns the
// error.
Result<std::unique_ptr<Tree>> LoadTree(localdb::Db& db, std::string_view cursor_id, int64_t parent_height,
                                       int64_t child_depth, bool desc, std::string& trace);

// Copies the item `address_id` under `target_id`: alone, or with its whole
// subtree when `recursive`. Copies get new ids and numbers and keep aliases
// and content. The subtree is read in the transaction that writes the
// copies, before anything is written, so copying into the item's own
// subtree copies it as it was. Errors: either address does not exist
// (NoRows); store errors. All or nothing. Appends the copy's trace lines
// (transform::MakeCopies) to `trace`, for the command to print.
Result<> CopyTree(localdb::Db& db, std::string_view address_id, std::string_view target_id, bool recursive,
                  std::string& trace);
Result<> CopyTreeSimple(localdb::Db& db, std::string_view address_id, std::string_view target_id,
                        std::string& trace);
Result<> CopyTreeRecursive(localdb::Db& db, std::string_view address_id, std::string_view target_id,
                           std::string& trace);

// Re-parents the item `src` (its subtree follows) under `dest`, in one
// transaction over both tables. Refuses, changing nothing, a destination
// that is `src` itself or lies below it ("cannot move an item under itself",
// "cannot move an item under its own descendant"), and ids that name no
// address (NoRows). The checks run inside the transaction, so two moves
// running at once can never make two items each other's ancestors.
Result<> Move(localdb::Db& db, std::string_view src, std::string_view dest);
Result<> MoveSingle(localdb::Db& db, std::string_view src, std::string_view dest);

// The logged time summed over the descendants of `id` whose logged bit is
// set (store::tree::AggregateLoggedTime), read in one read transaction.
Result<Duration> AggregatedLoggedTime(localdb::Db& db, std::string_view id);

// Stores the sums over `id`'s descendants in the item itself
// (store::tree::AggregateAndUpdate), in one write transaction.
Result<> StoreAggregates(localdb::Db& db, std::string_view id);

// Clears the item's statistics and their flags (store::tree::Clear), in one
// write transaction.
Result<> ClearStats(localdb::Db& db, std::string_view id);

// Flips the item's aggregate bit, in one write transaction.
Result<> ToggleAggregate(localdb::Db& db, std::string_view id);

// The description of the item `id`, or NoRows.
Result<std::string> Description(localdb::Db& db, std::string_view id);

}  // namespace vintu::interactions::node
