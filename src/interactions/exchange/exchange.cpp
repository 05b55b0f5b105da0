#include "interactions/exchange/exchange.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <set>
#include <utility>

#include "dbutils/dbutils.h"
#include "dbutils/transaction.h"
#include "store/address_space/address_space.h"
#include "store/address_space/queries.h"
#include "store/intervals/intervals.h"
#include "store/search/search.h"
#include "store/tree/export_rows.h"
#include "store/tree/tree.h"
#include "types/uuid.h"

namespace vintu::interactions::exchange {
namespace {

namespace as = store::address_space;

// Aliases taken among the children of one parent.
class SiblingAliases {
 public:
  explicit SiblingAliases(std::set<std::string> taken) : taken_(std::move(taken)) {}
  bool Taken(const std::string& alias) const { return taken_.contains(alias); }
  // `alias` with the first suffix "-2", "-3", ... that is free.
  std::string FreeVariant(const std::string& alias) const {
    for (int n = 2;; ++n) {
      std::string candidate = fmt::format("{}-{}", alias, n);
      if (!Taken(candidate)) return candidate;
    }
  }
  void Take(const std::string& alias) { taken_.insert(alias); }

 private:
  std::set<std::string> taken_;
};

// The rows an import writes besides the item records, in document order
// (parents before children).
struct Planned {
  std::vector<std::string> ids;  // new ids, taken from the back
  std::vector<AddressSpaceRecord> addresses;
  std::vector<store::intervals::IntervalRecord> timers;
};

// The items being placed at one depth: their parent and the aliases taken
// among them, and how many of them were placed.
struct Level {
  std::string parent_id;
  SiblingAliases aliases;
  size_t placed = 0;
};

// "$.items[0].children[1]": the path of the item placed last at the deepest
// of `levels`.
std::string pathOf(const std::vector<Level>& levels) {
  std::string path = "$.items";
  for (size_t d = 0; d < levels.size(); ++d) {
    path += fmt::format("{}[{}]", d == 0 ? "" : ".children", levels[d].placed - 1);
  }
  return path;
}

// Gives the items of `items` new ids, the top ones under `parent` with
// `aliases` taken among their siblings, resolves their aliases, and fills
// in their ids in place; their addresses and timers go to `planned`.
// Errors: an item deeper than one below the item before it.
Result<> plan(vintu::exchange::ItemList& items, const AddressSpaceRecord& parent,
              SiblingAliases aliases, bool rename_aliases, ImportOutcome& outcome,
              Planned& planned) {
  std::vector<Level> levels;
  levels.push_back({parent.Id, std::move(aliases)});
  for (size_t i = 0; i < items.Records.size(); ++i) {
    TreeRecord& record = items.Records[i];
    const vintu::exchange::ItemExtras& extras = items.Extras[i];
    // Depths rise by one, to the children of the item before.
    if (extras.Depth < 1 || extras.Depth > static_cast<int>(levels.size()) + (i > 0 ? 1 : 0)) {
      return Fail(fmt::format("import: an item at depth {} after depth {}", extras.Depth,
                              levels.size()));
    }
    const size_t depth = static_cast<size_t>(extras.Depth);
    if (depth > levels.size()) levels.push_back({items.Records[i - 1].Id, SiblingAliases({})});
    levels.resize(depth, {"", SiblingAliases({})});
    Level& level = levels.back();
    ++level.placed;
    if (!record.Alias.empty() && level.aliases.Taken(record.Alias)) {
      if (!rename_aliases) {
        outcome.Conflicts.push_back(
            fmt::format("alias \"{}\" of {} is taken by a sibling at the destination",
                        record.Alias, pathOf(levels)));
      } else {
        std::string renamed = level.aliases.FreeVariant(record.Alias);
        outcome.Renamed.push_back(fmt::format("alias \"{}\" of {} became \"{}\"", record.Alias,
                                              pathOf(levels), renamed));
        record.Alias = renamed;
      }
    }
    if (!record.Alias.empty()) level.aliases.Take(record.Alias);

    AddressSpaceRecord& address = planned.addresses.emplace_back();
    address.Id = std::move(planned.ids.back());
    planned.ids.pop_back();
    address.ParentId = level.parent_id;
    address.TlnId = parent.TlnId;
    address.Alias = record.Alias;
    address.ObjectType = "tree";
    record.Id = address.Id;
    record.ParentId = level.parent_id;
    if (!IsUnset(extras.TimerOpened) || !IsUnset(extras.TimerClosed)) {
      planned.timers.push_back({address.Id, extras.TimerOpened, extras.TimerClosed});
    }
    ++outcome.Created;
  }
  return {};
}

// Writes the planned rows (addresses, descriptions, item rows, timers) with
// the triggers off, then the search index rows of the new items in one
// statement: the new addresses are numbered above the last number before
// them. Writing the index row by row, through the triggers, would cost more
// than all the rest.
Result<> write(const dbutils::WriteTx& tx, const std::vector<TreeRecord>& records,
               const Planned& planned) {
  auto last = as::LastNumber(tx);
  if (!last) return std::unexpected(last.error());
  auto off = dbutils::TriggersOff::Begin(tx);
  if (!off) return std::unexpected(off.error());
  auto addressed = as::CreateAddresses(tx, planned.addresses);
  if (!addressed) return addressed;
  auto described = store::tree::CreateDescs(tx, records);
  if (!described) return described;
  auto created = store::tree::CreateNodes(tx, records);
  if (!created) return created;
  auto timed = store::intervals::CreateIntervals(tx, planned.timers);
  if (!timed) return timed;
  auto on = off->End();
  if (!on) return on;
  auto indexed = store::search::IndexNumberedAbove(tx, *last);
  return indexed;
}

}  // namespace

Result<int> ForEachExportItem(
    localdb::Db& db, std::string_view id, int max_depth,
    const std::function<Result<>(const TreeRecord&, const vintu::exchange::ItemExtras&)>& write) {
  bool found = false;
  int deepest = 0;
  auto read = dbutils::InReadTransaction(db, [&](const dbutils::Tx& tx) -> Result<> {
    // A namespace's item is no item of the user's: its children are the top
    // items, one level up.
    int above = 1;
    auto walked = store::tree::ForEachExportRow(
        tx, id, [&](const store::tree::ExportRow& row) -> Result<> {
          if (!row.HasItem) return {};
          if (row.Level == 0) {
            found = true;
            if (row.Record.ParentId.empty()) {
              above = 0;
              return {};
            }
          }
          const int depth = row.Level + above;
          deepest = std::max(deepest, depth);
          if (depth > max_depth) return std::unexpected(Error{});  // ends the walk
          return write(row.Record, {.Depth = depth,
                                    .TimerOpened = row.TimerOpened,
                                    .TimerClosed = row.TimerClosed,
                                    .Queued = row.Queued});
        });
    if (!walked && deepest > max_depth) return {};
    return walked;
  });
  if (!read) return std::unexpected(read.error());
  if (!found) return std::unexpected(NoRows());
  return deepest;
}

Result<ImportOutcome> Import(localdb::Db& db, vintu::exchange::ItemList items,
                             std::string_view parent_id, bool rename_aliases) {
  auto tx = dbutils::WriteTx::Begin(db);
  if (!tx) return std::unexpected(tx.error());
  auto parent = as::GetAddress(*tx, parent_id);
  if (!parent) return std::unexpected(parent.error());
  auto siblings = as::ListChildren(*tx, parent_id);
  if (!siblings) return std::unexpected(siblings.error());
  std::set<std::string> taken;
  for (const AddressSpaceRecord& s : *siblings) {
    if (!s.Alias.empty()) taken.insert(s.Alias);
  }
  ImportOutcome outcome;
  Planned planned;
  const size_t count = items.Records.size();
  // Taken from the back, so in increasing order: each index on ids then
  // grows at one place instead of at random ones, which writes far fewer
  // pages, and SQLite's default page cache suffices.
  planned.ids = NewUuids(count);
  std::sort(planned.ids.begin(), planned.ids.end(), std::greater<>());
  planned.addresses.reserve(count);
  auto planned_ok =
      plan(items, *parent, SiblingAliases(std::move(taken)), rename_aliases, outcome, planned);
  if (!planned_ok) return std::unexpected(planned_ok.error());
  if (!outcome.Conflicts.empty()) {
    outcome.Created = 0;
    return outcome;  // nothing written
  }
  auto written = write(*tx, items.Records, planned);
  if (!written) return std::unexpected(written.error());
  auto committed = tx->Commit();
  if (!committed) return std::unexpected(committed.error());
  return outcome;
}

}  // namespace vintu::interactions::exchange
