/*
 * Reads the subtree a view shows, either by walking it by id (store::tree::LoadSubtree) or, when
 * an estimate says the subtree is large, by scanning whole tables once. The scan reads every
 * address's links and walks them in memory to pick the subtree's addresses. It then streams all
 * item rows, descriptions and running timers through a map keyed by the picked ids, keeping only
 * their rows. Both paths are meant to give the same Subtree, which the tests compare field by
 * field.
 */
#include "interactions/node/subtree_load.h"

#include <unordered_map>

#include "transform/subtree_walk.h"

namespace vintu::interactions::node {

namespace tree = store::tree;

Result<tree::Subtree> ScanSubtree(const dbutils::Tx& tx, std::string_view root_id, int64_t depth,
                                  bool desc, int64_t expected_addresses) {
  auto all = tree::ListAddressLinks(tx, expected_addresses);
  if (!all) return std::unexpected(all.error());
  tree::Subtree subtree;
  subtree.Addresses = transform::WalkSubtree(std::move(*all), root_id, depth, desc);
  // An empty walk, as for an unknown root, returns before the other tables are read.
  if (subtree.Addresses.empty()) return subtree;

  // Each id's place in Records once its first item row is read; the rows
  // come oldest first, so a later row of an id replaces the earlier.
  constexpr size_t kNoRecord = static_cast<size_t>(-1);
  std::unordered_map<std::string_view, size_t> slots;
  slots.reserve(subtree.Addresses.size());
  // The keys view the ids stored in subtree.Addresses, which is not changed afterwards, so they
  // stay valid for the whole function.
  for (const AddressSpaceRecord& a : subtree.Addresses) slots.emplace(a.Id, kNoRecord);
  subtree.Records.reserve(slots.size());
  // The slot `wanted` found, which `take` fills for the same row.
  size_t* wanted_slot = nullptr;
  auto items = tree::ForEachItemRow(
      tx,
      [&](std::string_view id) {
        auto found = slots.find(id);
        wanted_slot = found == slots.end() ? nullptr : &found->second;
        return wanted_slot != nullptr;
      },
      [&](TreeRecord&& r) {
        size_t& slot = *wanted_slot;
        if (slot == kNoRecord) {
          slot = subtree.Records.size();
          subtree.Records.push_back(std::move(r));
        } else {
          subtree.Records[slot] = std::move(r);
        }
      });
  if (!items) return std::unexpected(items.error());
  auto descs = tree::ForEachDescription(tx, [&](std::string_view id, std::string_view text) {
    auto found = slots.find(id);
    // Descriptions of ids with no item row are dropped, since no record exists to carry them; this
    // needs the item rows read first.
    if (found != slots.end() && found->second != kNoRecord) {
      subtree.Records[found->second].Desc = text;
    }
  });
  if (!descs) return std::unexpected(descs.error());

  auto running = tree::ListAllRunning(tx);
  if (!running) return std::unexpected(running.error());
  for (auto& [id, started] : *running) {
    // Only the running timers of subtree ids are kept; each id is moved out because the list is
    // not used again.
    if (slots.contains(id)) subtree.Running.emplace(std::move(id), started);
  }
  return subtree;
}

Result<tree::Subtree> LoadViewSubtree(const dbutils::Tx& tx, std::string_view root_id,
                                      int64_t depth, bool desc) {
  // Depth 0 is the root alone, so the estimate is skipped and the walk is used.
  if (depth >= 1) {
    auto estimate = tree::EstimateSubtree(tx, root_id, depth);
    if (!estimate) return std::unexpected(estimate.error());
    if (tree::WorthScanning(*estimate, depth)) {
      return ScanSubtree(tx, root_id, depth, desc, estimate->HighestNumber);
    }
  }
  return tree::LoadSubtree(tx, root_id, depth, desc);
}

}  // namespace vintu::interactions::node
