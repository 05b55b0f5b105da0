#include "interactions/journal/journal.h"

#include <algorithm>
#include <functional>
#include <ranges>
#include <set>

#include <fmt/format.h>

#include "dbutils/transaction.h"
#include "interactions/journal/undo_order.h"
#include "store/address_space/address_space.h"
#include "store/journal/journal.h"

namespace vintu::interactions::journal {
namespace {

namespace as = store::address_space;
namespace js = store::journal;

JournalEntry toEntry(const js::EntryRecord& r) {
  JournalEntry e;
  e.Number = r.Number;
  e.When = r.When;
  e.CommandLine = r.CommandLine;
  e.Rows = r.Rows;
  return e;
}

// Restores the rows of `entry` in reverse order. Errors: a row is not as the
// entry left it, or none of its rows is there any more.
Result<> takeBack(const dbutils::WriteTx& tx, int64_t entry) {
  auto rows = js::EntryRows(tx, entry);
  if (!rows) return std::unexpected(rows.error());
  const size_t captured = js::CapturedChanges(tx).size();
  for (const js::RowImage& row : std::views::reverse(*rows)) {
    auto changed = js::Restore(tx, row);
    if (!changed) {
      return Fail(
          fmt::format("entry {} no longer matches the database: {}", entry, changed.error().text));
    }
    // A row an entry inserted may be gone with another (an item's
    // description with its item); a row it updated must still be there.
    if (row.Op == js::kUpdate && *changed != 1) {
      return Fail(fmt::format("entry {} no longer matches the database: row {} of {} is gone",
                              entry, row.MovedTo, row.Table));
    }
  }
  const auto& changes = js::CapturedChanges(tx);
  if (std::none_of(changes.begin() + static_cast<std::ptrdiff_t>(captured), changes.end(),
                   js::IsDataChange)) {
    return Fail(
        fmt::format("entry {} no longer matches the database: none of its rows is there", entry));
  }
  return {};
}

// The address the cursor should stand on when `id`, where it stands, is
// gone: the nearest ancestor that exists, following the parents of the
// addresses this transaction deleted; "you" when none.
Result<std::string> nearestExisting(const dbutils::WriteTx& tx, std::string id) {
  std::set<std::string> seen;
  while (seen.insert(id).second) {
    auto parent = js::DeletedAddressParent(js::CapturedChanges(tx), id);
    if (!parent || parent->empty()) break;
    auto exists = as::GetThinAddress(tx, *parent);
    if (!exists) return std::unexpected(exists.error());
    if (*exists) return *parent;
    id = *parent;
  }
  return as::Find(tx, "you", 0, "");
}

// Moves the cursor off an address that no longer exists.
Result<> keepCursorOnAnAddress(const dbutils::WriteTx& tx) {
  auto cursor = as::LoadCursor(tx, as::kUserCursor);
  if (!cursor) return IsNoRows(cursor.error()) ? Result<>() : std::unexpected(cursor.error());
  if (cursor->empty()) return {};
  auto exists = as::GetThinAddress(tx, *cursor);
  if (!exists) return std::unexpected(exists.error());
  if (*exists) return {};
  auto target = nearestExisting(tx, *cursor);
  if (!target) return std::unexpected(target.error());
  return as::UpdateCursor(tx, *target, as::kUserCursor);
}

}  // namespace

Result<std::vector<JournalEntry>> Undo(localdb::Db& db, int64_t count) {
  auto tx = dbutils::WriteTx::Begin(db);
  if (!tx) return std::unexpected(tx.error());
  auto entries = js::ListEntries(*tx);
  if (!entries) return std::unexpected(entries.error());
  auto links = js::ListUndid(*tx);
  if (!links) return std::unexpected(links.error());
  auto bounds = js::Bounds(*tx);
  if (!bounds) return std::unexpected(bounds.error());
  const int64_t pending = bounds->Newest + 1;  // this undo's entry

  std::vector<int64_t> numbers;
  for (const js::EntryRecord& e : *entries) numbers.push_back(e.Number);
  numbers.push_back(pending);  // in effect, it hides what it takes back
  std::vector<JournalEntry> undone;
  for (int64_t i = 0; i < count; ++i) {
    auto next = NewestInEffect(numbers, *links, pending);
    if (!next) break;
    auto taken = takeBack(*tx, *next);
    if (!taken) return std::unexpected(taken.error());
    auto linked = js::AddUndid(*tx, pending, *next);
    if (!linked) return std::unexpected(linked.error());
    links->push_back({pending, *next});
    auto record = std::find_if(entries->begin(), entries->end(),
                               [&](const js::EntryRecord& e) { return e.Number == *next; });
    undone.push_back(toEntry(*record));
  }
  if (undone.empty()) return undone;  // rolled back: nothing was written
  auto kept = keepCursorOnAnAddress(*tx);
  if (!kept) return std::unexpected(kept.error());
  auto committed = tx->Commit();
  if (!committed) return std::unexpected(committed.error());
  return undone;
}

Result<std::vector<JournalEntry>> History(localdb::Db& db, int64_t count) {
  return dbutils::InReadTransaction(
      db, [count](const dbutils::Tx& tx) -> Result<std::vector<JournalEntry>> {
        auto entries = js::ListEntries(tx);
        if (!entries) return std::unexpected(entries.error());
        auto links = js::ListUndid(tx);
        if (!links) return std::unexpected(links.error());
        std::vector<int64_t> numbers;
        for (const js::EntryRecord& e : *entries) numbers.push_back(e.Number);
        const std::set<int64_t> hidden = HiddenEntries(numbers, *links);
        std::vector<JournalEntry> out;
        for (const js::EntryRecord& e : *entries) {
          if (static_cast<int64_t>(out.size()) >= count) break;
          JournalEntry entry = toEntry(e);
          entry.Undone = hidden.contains(e.Number);
          for (const js::UndidLink& link : *links) {
            if (link.Entry == e.Number) entry.Undid.push_back(link.Undid);
          }
          std::sort(entry.Undid.begin(), entry.Undid.end(), std::greater<>());
          out.push_back(std::move(entry));
        }
        return out;
      });
}

}  // namespace vintu::interactions::journal
