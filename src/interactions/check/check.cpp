/*
 * Finds damage in the database and repairs it. Check runs the file integrity check and the tree
 * checks in one read transaction and turns each finding into a line; FTS5's own index check runs
 * afterwards, and only when the file check found nothing. Repair works in one write transaction
 * and in a fixed order: the cursor duplicates and the indexes, then "you", which later steps use
 * as the home for recovered rows and the cursor, then unreachable and homeless rows, duplicates,
 * dangling references, empty addresses, parent mismatches, the queue, the cursor, the journal, and
 * the search index last. Each repair adds a line saying what it did, and any error returns before
 * the commit.
 */
#include "interactions/check/check.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include <fmt/format.h>

#include "dbutils/transaction.h"
#include "interactions/init/init.h"
#include "interactions/node/node.h"
#include "interactions/q/q.h"
#include "libs/safetext/safetext.h"
#include "store/address_space/address_space.h"
#include "store/address_space/queue.h"
#include "store/integrity/integrity.h"
#include "store/journal/journal.h"
#include "store/search/search.h"
#include "store/tree/tree.h"
#include "types/tree_record.h"

namespace vintu::interactions::check {
namespace {

namespace as = store::address_space;
namespace integrity = store::integrity;
using integrity::AddressFacts;

// An address as the user knows it: its number and its alias or title.
std::string label(const AddressFacts& a) {
  // The alias wins over the title. NumericId 12 with alias "home" gives `12 "home"`, and with
  // neither name just "12".
  std::string name = !a.Alias.empty() ? a.Alias : a.Title;
  if (name.empty()) return fmt::format("{}", a.NumericId);
  return fmt::format("{} \"{}\"", a.NumericId, libs::safetext::Printable(name));
}

// The unreachable addresses grouped by where a repair reattaches them: an
// orphan root (its parent does not exist) or, for a cycle of parent links,
// the cycle's lowest-numbered member.
struct Group {
  // The address a repair moves under the recovery folder: the orphan root, or the lowest-numbered
  // member of the cycle.
  const AddressFacts* root = nullptr;
  // Sorted by number, so describe lists the members in ascending order.
  std::vector<const AddressFacts*> cycle;  // empty for an orphan subtree
  size_t members = 0;                      // unreachable addresses, the root included
};

// For each row, follows parent links until reaching an address that already has a root, a member
// of the current path (a cycle), or a parent that is not among the rows (an orphan root). Every
// address on the path is then mapped to that root, and members counts the ids mapped to each root.
// Trace: A (4) and B (2) are each other's parents, and C (7) has parent A. A walk from A finds the
// cycle {A, B} with root B; C's walk stops at A, which already has a root. The result is one
// group: root 2, cycle [2, 4], 3 members.
std::vector<Group> groupUnreachable(const std::vector<AddressFacts>& rows) {
  std::unordered_map<std::string, const AddressFacts*> by_id;
  // by_id and the returned groups point into `rows`, so they stay valid only while the caller's
  // vector lives.
  for (const AddressFacts& r : rows) by_id[r.Id] = &r;
  std::unordered_map<std::string, const AddressFacts*> root_of;
  // Keyed by the root's number, so the groups come out in ascending order.
  std::map<int64_t, Group> groups;  // by the root's number, for a stable order

  for (const AddressFacts& start : rows) {
    std::vector<const AddressFacts*> path;
    std::set<std::string> on_path;
    const AddressFacts* cur = &start;
    const AddressFacts* root = nullptr;
    while (true) {
      if (auto known = root_of.find(cur->Id); known != root_of.end()) {
        root = known->second;
        break;
      }
      // The path may include a tail leading into the cycle. Only the part from `cur` onward is the
      // cycle, but the tail also maps to its root below.
      if (on_path.count(cur->Id)) {  // closed a cycle: it starts at `cur` on the path
        auto first = std::find(path.begin(), path.end(), cur);
        std::vector<const AddressFacts*> cycle(first, path.end());
        root = *std::min_element(cycle.begin(), cycle.end(),
                                 [](auto* a, auto* b) { return a->NumericId < b->NumericId; });
        std::sort(cycle.begin(), cycle.end(),
                  [](auto* a, auto* b) { return a->NumericId < b->NumericId; });
        groups[root->NumericId].cycle = std::move(cycle);
        break;
      }
      path.push_back(cur);
      on_path.insert(cur->Id);
      auto parent = by_id.find(cur->ParentId);
      if (parent == by_id.end()) {  // the parent is missing: `cur` is an orphan root
        root = cur;
        break;
      }
      cur = parent->second;
    }
    for (const AddressFacts* p : path) root_of[p->Id] = root;
  }
  for (const auto& [id, root] : root_of) {
    Group& g = groups[root->NumericId];
    g.root = root;
    ++g.members;
  }
  std::vector<Group> out;
  for (auto& [number, g] : groups) out.push_back(std::move(g));
  return out;
}

// "3 addresses cannot be reached", "1 address cannot be reached".
std::string unreachable(size_t n) {
  // 1 gives "1 address", and every other count, 0 included, gives "addresses".
  return fmt::format("{} address{} cannot be reached", n, n == 1 ? "" : "es");
}

// The cycle example from groupUnreachable reads `cycle: 2 "b", 4 "a" are each other's ancestors; 3
// addresses cannot be reached`.
std::string describe(const Group& g) {
  if (g.cycle.empty()) {
    return fmt::format("orphan: {} names a parent that does not exist; {}", label(*g.root),
                       unreachable(g.members));
  }
  std::string members;
  for (const AddressFacts* a : g.cycle) members += (members.empty() ? "" : ", ") + label(*a);
  return fmt::format("cycle: {} are each other's ancestors; {}", members,
                     unreachable(g.members));
}

std::string itemLabel(const integrity::ItemFacts& item) {
  return fmt::format("\"{}\" ({})", libs::safetext::Printable(item.Title), item.Id);
}

// "3 rows name", "1 row names": `n` rows and the verb that agrees.
std::string rowsThat(int64_t n, std::string_view verb) {
  // The noun takes its plural suffix and the verb takes the singular one. 3 with "name" gives "3
  // rows name", and 1 gives "1 row names".
  return fmt::format("{} row{} {}{}", n, n == 1 ? "" : "s", verb, n == 1 ? "s" : "");
}

// One line per kind of damage the change journal shows.
std::vector<std::string> journalProblems(const store::journal::JournalDamage& d) {
  // Only counts above zero produce a line. The undo-link line builds its own plural because its
  // verb comes after "link".
  std::vector<std::string> out;
  if (d.UnknownTables > 0) {
    out.push_back(fmt::format("journal: {} a table that is not journaled",
                              rowsThat(d.UnknownTables, "name")));
  }
  if (d.UnknownChanges > 0) {
    out.push_back(fmt::format("journal: {} no known change", rowsThat(d.UnknownChanges, "name")));
  }
  if (d.BadImages > 0) {
    out.push_back(fmt::format("journal: {} no restorable image", rowsThat(d.BadImages, "hold")));
  }
  if (d.RowsWithoutEntry > 0) {
    out.push_back(fmt::format("journal: {} to no entry", rowsThat(d.RowsWithoutEntry, "belong")));
  }
  if (d.LinksWithoutEntry > 0) {
    out.push_back(fmt::format("journal: {} undo link{} to no entry", d.LinksWithoutEntry,
                              d.LinksWithoutEntry == 1 ? " belongs" : "s belong"));
  }
  return out;
}

// Forgets the whole journal: every entry, recorded row and undo link.
Result<> dropJournal(const dbutils::WriteTx& tx) {
  // The largest int64 is the bound, so each "Before" delete reaches every row. The first failing
  // step stops the rest; earlier deletes stay in the caller's transaction.
  constexpr int64_t kAll = std::numeric_limits<int64_t>::max();
  for (auto step : {store::journal::DeleteEntriesBefore, store::journal::DeleteRowsBefore,
                    store::journal::DeleteUndidBefore}) {
    auto done = step(tx, kAll);
    if (!done) return done;
  }
  return {};
}

// The problems of "you", the queue and the cursor; empty when all are sound.
Result<std::vector<std::string>> queueAndCursorProblems(const dbutils::Tx& tx) {
  std::vector<std::string> problems;
  // A NoRows result is a finding. Any other error aborts the whole check.
  auto you = as::Find(tx, "you", 0, "");
  if (!you && !IsNoRows(you.error())) return std::unexpected(you.error());
  if (!you) problems.push_back("namespace: there is no top-level namespace \"you\"");
  auto queue = as::GetQ(tx);
  if (!queue && !IsNoRows(queue.error())) return std::unexpected(queue.error());
  if (!queue) problems.push_back("queue: the work queue's root is missing");
  // The count comes first, because a duplicated cursor is its own finding whatever LoadCursor
  // returns.
  auto rows = as::CountCursorRows(tx, as::kUserCursor);
  if (!rows) return std::unexpected(rows.error());
  if (*rows > 1) problems.push_back(fmt::format("cursor: \"user\" is stored {} times", *rows));
  auto cursor = as::LoadCursor(tx, as::kUserCursor);
  if (!cursor && !IsNoRows(cursor.error())) return std::unexpected(cursor.error());
  if (!cursor) {
    problems.push_back("cursor: there is no cursor \"user\"");
  } else if (!cursor->empty()) {
    auto target = as::GetThinAddress(tx, *cursor);
    if (!target) return std::unexpected(target.error());
    if (!*target) {
      problems.push_back(fmt::format("cursor: \"user\" names no address ({})",
                                     libs::safetext::Printable(*cursor)));
    }
  }
  return problems;
}

// Everything but the file check; read in the caller's transaction.
Result<std::vector<std::string>> treeProblems(const dbutils::Tx& tx) {
  // Lines appear in the order the checks run.
  std::vector<std::string> problems;
  auto unreachable = integrity::UnreachableAddresses(tx);
  if (!unreachable) return std::unexpected(unreachable.error());
  for (const Group& g : groupUnreachable(*unreachable)) problems.push_back(describe(g));
  auto homeless = integrity::ItemsWithoutAddress(tx);
  if (!homeless) return std::unexpected(homeless.error());
  for (const auto& item : *homeless) {
    problems.push_back(fmt::format("item without an address: {}", itemLabel(item)));
  }
  auto empty = integrity::AddressesWithoutItem(tx);
  if (!empty) return std::unexpected(empty.error());
  for (const auto& a : *empty) {
    problems.push_back(fmt::format("address without its item: {}", label(a)));
  }
  auto mismatched = integrity::ItemParentMismatches(tx);
  if (!mismatched) return std::unexpected(mismatched.error());
  for (const auto& item : *mismatched) {
    problems.push_back(
        fmt::format("item {}: its parent differs from its address's", itemLabel(item)));
  }
  auto duplicates = integrity::DuplicateItems(tx);
  if (!duplicates) return std::unexpected(duplicates.error());
  for (const auto& d : *duplicates) {
    problems.push_back(fmt::format("item {} is stored {} times", itemLabel(d.Item), d.Rows));
  }
  // The queue root is read only so the wording can tell queue entries from other references. A
  // missing queue is reported by queueAndCursorProblems instead.
  auto queue = as::GetQ(tx);
  if (!queue && !IsNoRows(queue.error())) return std::unexpected(queue.error());
  auto dangling = integrity::DanglingReferences(tx);
  if (!dangling) return std::unexpected(dangling.error());
  for (const auto& ref : *dangling) {
    problems.push_back(fmt::format("{} {} names an item that does not exist",
                                   queue && ref.ParentId == *queue ? "queue entry" : "reference",
                                   label(ref)));
  }
  auto rest = queueAndCursorProblems(tx);
  if (!rest) return std::unexpected(rest.error());
  problems.insert(problems.end(), rest->begin(), rest->end());
  auto stale = store::search::CountStaleRows(tx);
  if (!stale) return std::unexpected(stale.error());
  if (*stale > 0) {
    problems.push_back(fmt::format("search index: {} rows differ from the items", *stale));
  }
  auto journal = store::journal::FindDamage(tx);
  if (!journal) return std::unexpected(journal.error());
  std::vector<std::string> damage = journalProblems(*journal);
  problems.insert(problems.end(), damage.begin(), damage.end());
  return problems;
}

// FTS5's own check of the search index. It is a write statement to SQLite,
// so it runs in a write transaction that is rolled back.
Result<std::optional<std::string>> searchIndexDamage(localdb::Db& db) {
  // The transaction is never committed. A failed check is returned as a finding rather than as an
  // error, and a passing one as an empty optional.
  auto tx = dbutils::WriteTx::Begin(db);
  if (!tx) return std::unexpected(tx.error());
  auto checked = store::search::CheckIndex(*tx);
  if (!checked) return std::optional<std::string>("search index: " + checked.error().text);
  return std::optional<std::string>();
}


// The address row moves first, then the item row. A failure on the address row skips the item row.
Result<> reparent(const dbutils::WriteTx& tx, std::string_view id, std::string_view parent) {
  auto moved = as::SetParent(tx, id, parent);
  if (!moved) return moved;
  return store::tree::SetParent(tx, id, parent);
}

}  // namespace

Result<std::vector<std::string>> Check(localdb::Db& db) {
  auto begun = dbutils::Tx::BeginRead(db);
  if (!begun) return std::unexpected(begun.error());
  const dbutils::Tx& tx = *begun;
  auto file = integrity::IntegrityCheck(tx);
  if (!file) return std::unexpected(file.error());
  std::vector<std::string> problems;
  for (const std::string& line : *file) problems.push_back("integrity: " + line);
  auto tree = treeProblems(tx);
  if (!tree) return std::unexpected(tree.error());
  problems.insert(problems.end(), tree->begin(), tree->end());
  // The read transaction ends before searchIndexDamage opens its own write transaction.
  auto done = begun->Commit();
  if (!done) return std::unexpected(done.error());
  // The FTS5 check runs only when the file check found nothing.
  if (file->empty()) {
    auto index = searchIndexDamage(db);
    if (!index) return std::unexpected(index.error());
    if (*index) problems.push_back(**index);
  }
  return problems;
}

Result<std::vector<std::string>> Repair(localdb::Db& db) {
  auto begun = dbutils::WriteTx::Begin(db);
  if (!begun) return std::unexpected(begun.error());
  const dbutils::WriteTx& tx = *begun;
  std::vector<std::string> done;
  // Read before the repairs below record themselves in the journal.
  auto journal_damage = store::journal::FindDamage(tx);

  // A cursor stored twice is read past its index; a damaged index is
  // rebuilt from its table. Damage beyond the indexes is not repaired here.
  auto cursor_rows = as::CountCursorRows(tx, as::kUserCursor);
  if (!cursor_rows) return std::unexpected(cursor_rows.error());
  if (*cursor_rows > 1) {
    auto kept = integrity::KeepFirstCursorRow(tx, as::kUserCursor);
    if (!kept) return std::unexpected(kept.error());
    done.push_back(fmt::format("kept the first of the {} rows of the cursor \"user\"", *cursor_rows));
  }
  auto file = integrity::IntegrityCheck(tx);
  if (!file) return std::unexpected(file.error());
  if (!file->empty()) {
    auto rebuilt = integrity::Reindex(tx);
    // When Reindex itself fails, the first check's findings stand in for a second check, so the
    // damaged-file failure is reported instead.
    auto again = rebuilt ? integrity::IntegrityCheck(tx) : Result<std::vector<std::string>>(*file);
    if (!again) return std::unexpected(again.error());
    if (!again->empty()) {
      // The transaction is left uncommitted, so the cursor fix above is not kept either.
      return Fail(fmt::format("the database file is damaged; restore it from a copy: {}",
                              again->front()));
    }
    done.push_back("rebuilt the indexes");
  }

  // "you" must exist before the recovery folder, the cursor creation and the cursor return below,
  // all of which use *you.
  auto you = as::Find(tx, "you", 0, "");
  if (!you && !IsNoRows(you.error())) return std::unexpected(you.error());
  if (!you) {
    auto created = init::CreateYou(tx);
    if (!created) return std::unexpected(created.error());
    you = *created;
    done.push_back("created a new top-level namespace \"you\"");
  }

  auto unreachable = integrity::UnreachableAddresses(tx);
  if (!unreachable) return std::unexpected(unreachable.error());
  auto homeless = integrity::ItemsWithoutAddress(tx);
  if (!homeless) return std::unexpected(homeless.error());
  std::vector<Group> groups = groupUnreachable(*unreachable);

  if (!groups.empty() || !homeless->empty()) {
    TreeRecord recovered;
    recovered.Title = "Recovered";
    auto folder = node::CreateNodeWithAddress(db, recovered, *you);
    if (!folder) return std::unexpected(folder.error());
    auto folder_address = as::GetAddress(tx, *folder);
    if (!folder_address) return std::unexpected(folder_address.error());
    // With a folder numbered 15 this gives "under Recovered (15)".
    std::string where = fmt::format("under Recovered ({})", folder_address->NumericId);
    // Only each group's root changes parent, and the other members follow through their own links.
    // For a cycle, moving the root breaks the loop.
    for (const Group& g : groups) {
      auto moved = reparent(tx, g.root->Id, *folder);
      if (!moved) return std::unexpected(moved.error());
      done.push_back(fmt::format("moved {} {}; {} can be reached again", label(*g.root), where,
                                 g.members == 1 ? "it" : fmt::format("{} addresses", g.members)));
    }
    // A homeless item gets an address with its own id, placed under the recovery folder in both
    // tables.
    for (const auto& item : *homeless) {
      AddressSpaceRecord address;
      address.Id = item.Id;
      address.ParentId = *folder;
      address.ObjectType = "tree";
      auto created = as::CreateAddress(tx, address);
      if (!created) return std::unexpected(created.error());
      auto linked = store::tree::SetParent(tx, item.Id, *folder);
      if (!linked) return std::unexpected(linked.error());
      done.push_back(fmt::format("gave {} the address {} {}", itemLabel(item), created->NumericId,
                                 where));
    }
  }

  auto duplicates = integrity::DuplicateItems(tx);
  if (!duplicates) return std::unexpected(duplicates.error());
  for (const auto& d : *duplicates) {
    auto kept = integrity::KeepNewestItemRow(tx, d.Item.Id);
    if (!kept) return std::unexpected(kept.error());
    done.push_back(fmt::format("kept the newest of the {} rows of item {}", d.Rows, itemLabel(d.Item)));
  }

  auto queue_root = as::GetQ(tx);
  if (!queue_root && !IsNoRows(queue_root.error())) return std::unexpected(queue_root.error());
  auto dangling = integrity::DanglingReferences(tx);
  if (!dangling) return std::unexpected(dangling.error());
  for (const auto& ref : *dangling) {
    auto address = as::GetThinAddress(tx, ref.Id);
    if (!address) return std::unexpected(address.error());
    // A reference whose address row cannot be found is skipped without a line.
    if (!*address) continue;
    auto removed = as::DeleteAddress(tx, **address);
    if (!removed) return std::unexpected(removed.error());
    done.push_back(fmt::format("removed the {} {}, whose item does not exist",
                               queue_root && ref.ParentId == *queue_root ? "queue entry" : "reference",
                               label(ref)));
  }

  auto empty = integrity::AddressesWithoutItem(tx);
  if (!empty) return std::unexpected(empty.error());
  for (const auto& a : *empty) {
    auto address = as::GetAddress(tx, a.Id);
    if (!address) return std::unexpected(address.error());
    TreeRecord item;
    item.Title = "(recovered item)";
    // The new item is built from the full address row and titled "(recovered item)".
    auto created = store::tree::CreateNode(tx, *address, item);
    if (!created) return std::unexpected(created.error());
    done.push_back(fmt::format("created an empty item for {}", label(a)));
  }

  auto mismatched = integrity::ItemParentMismatches(tx);
  if (!mismatched) return std::unexpected(mismatched.error());
  for (const auto& item : *mismatched) {
    // The item's parent is set from the parent recorded in the mismatch facts.
    auto linked = store::tree::SetParent(tx, item.Id, item.ParentId);
    if (!linked) return std::unexpected(linked.error());
    done.push_back(fmt::format("set the parent of item {} to its address's", itemLabel(item)));
  }

  auto queue = as::GetQ(tx);
  if (!queue && !IsNoRows(queue.error())) return std::unexpected(queue.error());
  if (!queue) {
    auto created = q::InitQ(db);
    if (!created) return std::unexpected(created.error());
    done.push_back("created the work queue again");
  }

  auto cursor = as::LoadCursor(tx, as::kUserCursor);
  if (!cursor && !IsNoRows(cursor.error())) return std::unexpected(cursor.error());
  if (!cursor) {
    // A missing cursor is created at "you". A cursor naming an address that no longer exists is
    // moved back to "you".
    auto created = as::InitCursor(tx, *you, as::kUserCursor);
    if (!created) return std::unexpected(created.error());
    done.push_back("created the cursor \"user\" at you");
  } else if (!cursor->empty()) {
    auto target = as::GetThinAddress(tx, *cursor);
    if (!target) return std::unexpected(target.error());
    if (!*target) {
      auto moved = as::UpdateCursor(tx, *you, as::kUserCursor);
      if (!moved) return std::unexpected(moved.error());
      done.push_back("returned the cursor \"user\" to you");
    }
  }

  if (!journal_damage) return std::unexpected(journal_damage.error());
  if (journal_damage->Any()) {
    auto entries = store::journal::ListEntries(tx);
    if (!entries) return std::unexpected(entries.error());
    auto dropped = dropJournal(tx);
    if (!dropped) return std::unexpected(dropped.error());
    // One entry gives "entry", and any other count gives "entries".
    done.push_back(
        fmt::format("dropped the damaged change journal ({} "
                    "entr{}); the items are unchanged",
                    entries->size(), entries->size() == 1 ? "y" : "ies"));
  }

  // Last, so that the index follows every repair above.
  auto stale = store::search::CountStaleRows(tx);
  if (!stale) return std::unexpected(stale.error());
  // The rebuild runs when rows differ from the items or when FTS5's own check fails. Its three
  // steps run in order, and the first error aborts.
  if (*stale > 0 || !store::search::CheckIndex(tx)) {
    for (auto step : {store::search::RebuildIndex, store::search::ClearIndex,
                      store::search::FillIndex}) {
      auto rebuilt = step(tx);
      if (!rebuilt) return std::unexpected(rebuilt.error());
    }
    done.push_back("rebuilt the search index");
  }

  // Only this commit makes the repairs above take effect.
  auto committed = begun->Commit();
  if (!committed) return std::unexpected(committed.error());
  return done;
}

}  // namespace vintu::interactions::check
