#include "interactions/exchange/exchange.h"

#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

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
using vintu::exchange::ExchangeItem;

// The rows of one subtree, by id.
struct Rows {
  std::unordered_map<std::string, std::vector<std::string>> children;  // in tree order
  std::unordered_map<std::string, TreeRecord> records;
  std::unordered_map<std::string, store::intervals::IntervalRecord> timers;
  std::unordered_set<std::string> queued;
};

ExchangeItem assemble(const Rows& rows, const std::string& id) {
  ExchangeItem item;
  item.Record = rows.records.at(id);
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

// Creates `items` under `parent_id`, whose children's aliases are `aliases`.
Result<> createAll(const dbutils::WriteTx& tx, const std::vector<ExchangeItem>& items,
                   const std::string& parent_id, const std::string& path, SiblingAliases aliases,
                   bool rename_aliases, ImportOutcome& outcome) {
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
    address.Id = NewUuid();
    address.ParentId = parent_id;
    address.Alias = record.Alias;
    address.ObjectType = "tree";
    auto created = as::CreateAddress(tx, address);
    if (!created) return std::unexpected(created.error());
    auto id = store::tree::CreateNode(tx, *created, record);
    if (!id) return std::unexpected(id.error());
    auto timed = store::tree::SetRowTimes(tx, *id, record.CreatedAt, record.UpdatedAt);
    if (!timed) return timed;
    if (!record.Desc.empty()) {
      auto described = store::tree::UpdateDesc(tx, *id, record.Desc);
      if (!described) return described;
    }
    if (!IsUnset(item.TimerOpened) || !IsUnset(item.TimerClosed)) {
      auto timer = store::intervals::CreateIntervalAt(tx, *id, item.TimerOpened, item.TimerClosed);
      if (!timer) return timer;
    }
    ++outcome.Created;
    auto children = createAll(tx, item.Children, *id, at + ".children", SiblingAliases({}),
                              rename_aliases, outcome);
    if (!children) return children;
  }
  return {};
}

}  // namespace

Result<ExchangeItem> LoadSubtree(localdb::Db& db, std::string_view id) {
  return dbutils::InReadTransaction(db, [&](const dbutils::Tx& tx) { return loadSubtree(tx, id); });
}

Result<ImportOutcome> Import(localdb::Db& db, const std::vector<ExchangeItem>& items,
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
  auto created = createAll(*tx, items, std::string(parent_id), "$.items",
                           SiblingAliases(std::move(taken)), rename_aliases, outcome);
  if (!created) return std::unexpected(created.error());
  if (!outcome.Conflicts.empty()) {
    outcome.Created = 0;
    return outcome;  // rolled back with the transaction
  }
  auto committed = tx->Commit();
  if (!committed) return std::unexpected(committed.error());
  return outcome;
}

}  // namespace vintu::interactions::exchange
