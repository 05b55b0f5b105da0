// The work queue: a queue root (a "ref" address aliased your_q) pointing at a
// queue node (an item titled "(Your Q)"), whose direct children are the entries.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "localdb/db_handle.h"
#include "types/error.h"
#include "types/types.h"

namespace vintu::interactions::q {

// The queue root's id: the row aliased "your_q" with a non-empty object_id.
// None: NoRows.
Result<std::string> GetQ(localdb::Db& db);

// GetQ, creating the queue root, the queue node and its item when there is
// no root, in one transaction. Returns the root's id.
Result<std::string> InitQ(localdb::Db& db);

// Adds an entry for the address `o_id` (shown with `alias`) under the queue
// root. `o_type` is accepted and not stored: every entry is a "ref". Errors:
// no queue root, or no address `o_id` (NoRows); nothing is written.
Result<> AddToQ(localdb::Db& db, std::string_view o_type, std::string_view o_id, std::string_view alias);

// Removes the queue entry `entry_id`. Only entries, the direct children of
// the queue root, are ever removed: any other id gives false and nothing
// changes. Errors: no queue root (NoRows); store errors.
Result<bool> RemoveFromQ(localdb::Db& db, std::string_view entry_id);

// The queue root (depth 0), the queue node and the entries (1), the queued
// items (2) and their subtrees, ordered by depth. An item queued twice occurs
// twice. The walk never revisits an address on its own path, so it ends on
// any data, references that lead back into the queue included.
Result<std::vector<AddressSpaceRecord>> ListQAddresses(localdb::Db& db);

// The object ids of the address rows `refs` (rows with an empty object id
// are skipped), in the order the rows come back.
Result<std::vector<std::string>> ResolveRefs(localdb::Db& db, const std::vector<std::string>& refs);

// The queue as a display tree: the root shows "(Your Q)", each child a queued
// item with the entry's number. Everything is read in one read transaction.
// Appends "Error fetching full path for {}: {}\n" to `trace` for an item
// whose path cannot be computed, and skips its path; then the tree
// assembly's trace lines (transform::Transform2DisplayTree). The command
// prints `trace`.
Result<std::unique_ptr<DisplayTree>> ListQ(localdb::Db& db, std::string& trace);

}  // namespace vintu::interactions::q
