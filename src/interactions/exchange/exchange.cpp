#include "interactions/exchange/exchange.h"

#include <fmt/format.h>

#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "dbutils/dbutils.h"
#include "dbutils/transaction.h"
#include "store/address_space/address_space.h"
#include "store/address_space/queries.h"
#include "store/address_space/queue.h"
#include "store/intervals/intervals.h"
#include "store/tree/tree.h"
#include "types/uuid.h"

namespace vintu::interactions::exchange {
namespace {

namespace as = store::address_space;

// The page cache of an import: enough for the whole file at 100,000 items,
// whose indexes it writes in no useful order (ids are random).
constexpr int64_t kPageCacheKib = 256 * 1024;
using vintu::exchange::ExchangeItem;

// The rows of one subtree, by id.
struct Rows {
  std::unordered_map<std::string, std::vector<std::string>> children;  // in tree order
  std::unordered_map<std::string, TreeRecord> records;
  std::unordered_map<std::string, store::intervals::IntervalRecord> timers;
  std::unordered_set<std::string> queued;
};

// The item `id` with its subtree, its rows moved out of `rows`.
ExchangeItem assemble(Rows& rows, const std::string& id) {
  ExchangeItem item;
  item.Record = std::move(rows.records.at(id));
  if (auto timer = rows.timers.find(id); timer != rows.timers.end()) {
    item.TimerOpened = timer->second.OpeningInterval;
    item.TimerClosed = timer->second.ClosingInterval;
  }
  item.Queued = rows.queued.contains(id);
  if (auto kids = rows.children.find(id); kids != rows.children.end()) {
    for (const std::string& child : kids->second) {
      if (rows.records.contains(child)) item.Children.push_back(assemble(rows, child));
    }
  }
  return item;
}

Result<ExchangeItem> loadSubtree(const dbutils::Tx& tx, std::string_view id) {
  auto addresses = as::FindAllChildren(tx, id);
  if (!addresses) return std::unexpected(addresses.error());
  if (addresses->empty()) return std::unexpected(NoRows());
  Rows rows;
  std::vector<std::string> ids;
  for (const AddressSpaceRecord& a : *addresses) {
    ids.push_back(a.Id);
    if (a.Id != id) rows.children[a.ParentId].push_back(a.Id);
  }
  auto records = store::tree::ListNodes(tx, ids);
  if (!records) return std::unexpected(records.error());
  for (TreeRecord& r : *records) rows.records[r.Id] = std::move(r);
  if (!rows.records.contains(std::string(id))) return std::unexpected(NoRows());
  auto timers = store::intervals::ListIntervals(tx, ids);
  if (!timers) return std::unexpected(timers.error());
  for (auto& t : *timers) rows.timers[t.Id] = t;
  auto queued = as::ListQueuedIds(tx);
  if (!queued) return std::unexpected(queued.error());
  rows.queued.insert(queued->begin(), queued->end());
  return assemble(rows, std::string(id));
}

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

// The rows an import writes, in document order (parents before children).
struct Planned {
  std::vector<std::string> ids;  // new ids, taken from the back
  std::vector<AddressSpaceRecord> addresses;
  std::vector<TreeRecord> records;
  std::vector<store::intervals::IntervalRecord> timers;
};

// Gives `items` (at JSON path `path`) new ids under `parent`, resolves their
// aliases against `aliases`, and appends their rows to `planned`.
void plan(const std::vector<ExchangeItem>& items, const AddressSpaceRecord& parent,
          const std::string& path, SiblingAliases aliases, bool rename_aliases,
          ImportOutcome& outcome, Planned& planned) {
  for (size_t i = 0; i < items.size(); ++i) {
    const ExchangeItem& item = items[i];
    std::string at = fmt::format("{}[{}]", path, i);
    TreeRecord record = item.Record;
    if (!record.Alias.empty() && aliases.Taken(record.Alias)) {
      if (!rename_aliases) {
        outcome.Conflicts.push_back(fmt::format(
            "alias \"{}\" of {} is taken by a sibling at the destination", record.Alias, at));
      } else {
        std::string renamed = aliases.FreeVariant(record.Alias);
        outcome.Renamed.push_back(
            fmt::format("alias \"{}\" of {} became \"{}\"", record.Alias, at, renamed));
        record.Alias = renamed;
      }
    }
    if (!record.Alias.empty()) aliases.Take(record.Alias);

    AddressSpaceRecord address;
    address.Id = std::move(planned.ids.back());
    planned.ids.pop_back();
    address.ParentId = parent.Id;
    address.TlnId = parent.TlnId;
    address.Alias = record.Alias;
    address.ObjectType = "tree";
    record.Id = address.Id;
    record.ParentId = parent.Id;
    if (!IsUnset(item.TimerOpened) || !IsUnset(item.TimerClosed)) {
      planned.timers.push_back({address.Id, item.TimerOpened, item.TimerClosed});
    }
    planned.addresses.push_back(address);
    planned.records.push_back(std::move(record));
    ++outcome.Created;
    plan(item.Children, address, at + ".children", SiblingAliases({}), rename_aliases, outcome,
         planned);
  }
}

// Writes the planned rows: addresses, then descriptions, then the item rows
// (which the search index reads with their descriptions), then timers.
Result<> write(const dbutils::WriteTx& tx, const Planned& planned) {
  auto addressed = as::CreateAddresses(tx, planned.addresses);
  if (!addressed) return addressed;
  auto described = store::tree::CreateDescs(tx, planned.records);
  if (!described) return described;
  auto created = store::tree::CreateNodes(tx, planned.records);
  if (!created) return created;
  return store::intervals::CreateIntervals(tx, planned.timers);
}

}  // namespace

Result<std::vector<ExchangeItem>> LoadExport(localdb::Db& db, std::string_view id) {
  return dbutils::InReadTransaction(
      db, [&](const dbutils::Tx& tx) -> Result<std::vector<ExchangeItem>> {
        auto subtree = loadSubtree(tx, id);
        if (!subtree) return std::unexpected(subtree.error());
        if (subtree->Record.ParentId.empty()) return std::move(subtree->Children);
        std::vector<ExchangeItem> items;
        items.push_back(std::move(*subtree));
        return items;
      });
}

Result<ImportOutcome> Import(localdb::Db& db, const std::vector<ExchangeItem>& items,
                             std::string_view parent_id, bool rename_aliases) {
  auto tx = dbutils::WriteTx::Begin(db);
  if (!tx) return std::unexpected(tx.error());
  auto cached = dbutils::KeepPagesInMemory(*tx, kPageCacheKib);
  if (!cached) return std::unexpected(cached.error());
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
  planned.ids = NewUuids(static_cast<size_t>(vintu::exchange::Count(items)));
  plan(items, *parent, "$.items", SiblingAliases(std::move(taken)), rename_aliases, outcome,
       planned);
  if (!outcome.Conflicts.empty()) {
    outcome.Created = 0;
    return outcome;  // nothing written
  }
  auto written = write(*tx, planned);
  if (!written) return std::unexpected(written.error());
  auto committed = tx->Commit();
  if (!committed) return std::unexpected(committed.error());
  return outcome;
}

}  // namespace vintu::interactions::exchange
