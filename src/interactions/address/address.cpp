/*
 * Resolves typed address paths step by step against the address space, and deletes addresses while
 * keeping the address rows and the tree item rows in step. Each public function opens a read or
 * write transaction and hands it to a helper in the anonymous namespace. That lets the helpers
 * also run inside a larger transaction, as DeleteAddressNonRecursive does with hasChildren and
 * simpleDelete. Both delete functions begin their own write transaction and commit only after
 * every read and write has succeeded; any early return leaves it uncommitted. They return the
 * address the cursor should move to.
 */
#include "interactions/address/address.h"


#include <fmt/format.h>

#include "dbutils/transaction.h"
#include "logger/logger.h"
#include "store/address_space/address_space.h"
#include "store/address_space/queries.h"
#include "store/tree/tree.h"

namespace vintu::interactions::address {
namespace {

namespace as = store::address_space;

// Debug text only. "{{" and "}}" are literal braces in fmt, so RowNum 3, Id "a" and ParentId "b"
// give "{3 a b}".
std::string Describe(const std::optional<ThinAddress>& a) {
  return a ? fmt::format("{{{} {} {}}}", a->RowNum, a->Id, a->ParentId) : "<nil>";
}

// Each step's result becomes the parent searched by the next step. The first failed step's error
// is returned unchanged, so a NoRows keeps its kind for callers. An empty list returns cursor_id
// itself.
Result<std::string> findUsingPath(const dbutils::Tx& tx, std::string_view cursor_id,
                                  const std::vector<parsers::StringOrInt>& locations) {
  std::string current(cursor_id);
  logger::Tracef("Locations: {}", locations.size());
  for (size_t idx = 0; idx < locations.size(); ++idx) {
    const parsers::StringOrInt& step = locations[idx];
    logger::Tracef("Location idx: {}", idx);
    logger::Tracef("Current id: {}", current);
    Result<std::string> found;
    // A string step searches by alias with number 0, and a number step searches with an empty
    // alias. A step holding neither is searched as number 0.
    if (step.S) {
      logger::Tracef("Finding: {} (string)", *step.S);
      found = as::Find(tx, *step.S, 0, current);
    } else {
      logger::Tracef("Finding: {} (number)", step.I.value_or(0));
      found = as::Find(tx, "", step.I.value_or(0), current);
    }
    if (!found) {
      logger::Tracef("Cannot find address: {}", found.error().text);
      return found;
    }
    logger::Debugf("Found {}", *found);
    current = *found;
  }
  return current;
}

// The address row goes first. If deleting it fails, the item row is left alone.
Result<> simpleDelete(const dbutils::WriteTx& tx, const ThinAddress& cur) {
  auto address = as::DeleteAddress(tx, cur);
  if (!address) return address;
  return store::tree::Delete(tx, cur);
}

// FindChildrenUntil is asked for at most one row, which is enough to tell an empty result from a
// non-empty one. On error the reason is appended to `trace` before the error is returned.
Result<bool> hasChildren(const dbutils::Tx& tx, std::string_view address_id, std::string& trace) {
  auto children = as::FindChildrenUntil(tx, address_id, 1, true);
  if (!children) {
    trace += fmt::format("Could not find children: {}\n", children.error().text);
    return std::unexpected(children.error());
  }
  return !children->empty();
}

}  // namespace

Result<std::string> FindUsingPath(localdb::Db& db, std::string_view cursor_id,
                                  const std::vector<parsers::StringOrInt>& locations) {
  return dbutils::InReadTransaction(
      db, [&](const dbutils::Tx& tx) { return findUsingPath(tx, cursor_id, locations); });
}

Result<std::string> FindChildUsingPath(localdb::Db& db, std::string_view cursor_id,
                                       const std::vector<parsers::StringOrInt>& locations) {
  return FindUsingPath(db, cursor_id, locations);
}

// "*" returns the cursor without parsing or touching the database. An absolute address passes the
// empty id, which FindUsingPath treats as the top of the address space.
Result<std::string> ParseAndFindAddress(localdb::Db& db, std::string_view cursor,
                                        std::string_view url) {
  if (url == "*") return std::string(cursor);
  auto parsed = parsers::ParseAddress(url);
  if (!parsed) return std::unexpected(parsed.error());
  return FindChildUsingPath(db, parsed->IsAbsolute ? std::string_view() : cursor,
                            parsed->Clauses);
}

Result<> SimpleDelete(localdb::Db& db, const ThinAddress& cur) {
  return dbutils::InWriteTransaction(
      db, [&](const dbutils::WriteTx& tx) { return simpleDelete(tx, cur); });
}

Result<bool> HasChildren(localdb::Db& db, std::string_view address_id, std::string& trace) {
  return dbutils::InReadTransaction(
      db, [&](const dbutils::Tx& tx) { return hasChildren(tx, address_id, trace); });
}

Result<std::optional<ThinAddress>> DeleteAddressNonRecursive(localdb::Db& db,
                                                             std::string_view cursor_id,
                                                             std::string_view selected_id,
                                                             std::string& trace) {
  logger::Debugf("Deleting non-recursively.");
  auto tx = dbutils::WriteTx::Begin(db);
  if (!tx) return std::unexpected(tx.error());
  auto around = as::GetPreviousAndNext(*tx, selected_id);
  if (!around) return std::unexpected(around.error());
  logger::Debugf("Got addresses: {} {} {}\n", Describe(around->previous), Describe(around->next),
                 Describe(around->current));
  // An address with no previous one is returned as it is. Nothing is deleted, and the transaction
  // is left uncommitted.
  if (!around->previous) {
    logger::Debugf("No previous.");
    return around->current;
  }

  auto below = as::IsChildOfAddress(*tx, cursor_id, selected_id);
  if (!below) {
    logger::Debugf("IsChild error. {}", below.error().text);
    return std::unexpected(below.error());
  }
  // The helper is called rather than HasChildren, so the check reads inside this same write
  // transaction.
  auto has_children = hasChildren(*tx, selected_id, trace);
  if (!has_children) {
    logger::Debugf("HasChildren error. {}", has_children.error().text);
    return std::unexpected(has_children.error());
  }

  std::optional<ThinAddress> target;
  // Children are moved to the parent in both tables before the delete, so no row is left naming a
  // deleted parent. Trace: with a next address and children, when `below` is false the target is
  // that next address; when `below` is true it is the cursor.
  if (around->next && *has_children) {
    logger::Debugf("Got next: {}, cursor: {}\n", around->next->Id, cursor_id);
    const ThinAddress& current = *around->current;
    auto moved = as::MoveChildrenToParent(*tx, current);
    if (!moved) return std::unexpected(moved.error());
    auto moved_items = store::tree::MoveChildrenToParent(*tx, current);
    if (!moved_items) return std::unexpected(moved_items.error());
    target = *below ? NewThinAddress(cursor_id) : *around->next;
  } else if (*below) {
    logger::Debugf("Simply deleting.");
    target = NewThinAddress(cursor_id);
  } else {
    logger::Debugf("No children.");
    // With no next address or no children, and `below` false, the cursor goes back to the previous
    // address.
    target = around->previous;
  }
  auto deleted = simpleDelete(*tx, *around->current);
  if (!deleted) return std::unexpected(deleted.error());
  auto committed = tx->Commit();
  if (!committed) return std::unexpected(committed.error());
  return target;
}

Result<std::optional<ThinAddress>> DeleteRecursive(localdb::Db& db, std::string_view cursor_id,
                                                   std::string_view id) {
  auto tx = dbutils::WriteTx::Begin(db);
  if (!tx) return std::unexpected(tx.error());
  auto around = as::GetPreviousAndNext(*tx, id);
  if (!around) return std::unexpected(around.error());
  if (!around->previous) return around->current;

  auto below = as::IsChildOfAddress(*tx, cursor_id, id);
  if (!below) return std::unexpected(below.error());
  auto subtree = as::FindAllChildren(*tx, id);
  if (!subtree) return std::unexpected(subtree.error());
  // The whole subtree in one statement per table, whatever its size.
  std::vector<std::string> ids;
  ids.reserve(subtree->size());
  for (const AddressSpaceRecord& a : *subtree) ids.push_back(a.Id);
  auto addresses = as::DeleteAddresses(*tx, ids);
  if (!addresses) return std::unexpected(addresses.error());
  auto items = store::tree::DeleteNodes(*tx, ids);
  if (!items) return std::unexpected(items.error());
  auto committed = tx->Commit();
  if (!committed) return std::unexpected(committed.error());
  // `below` was read before the deletes, so the choice reflects the tree as it was.
  if (*below) return NewThinAddress(cursor_id);
  return around->previous;
}

// Every field other than Id keeps its default.
ThinAddress NewThinAddress(std::string_view id) {
  ThinAddress a;
  a.Id = std::string(id);
  return a;
}

Result<AddressSpaceRecord> GetAddress(localdb::Db& db, std::string_view id) {
  return dbutils::InReadTransaction(db, [&](const dbutils::Tx& tx) { return as::GetAddress(tx, id); });
}

}  // namespace vintu::interactions::address
