#include "interactions/node/subtree_load.h"

#include <algorithm>
#include <unordered_map>

#include "transform/subtree_walk.h"

namespace vintu::interactions::node {
namespace {

namespace tree = store::tree;

// Scanned when the subtree looks larger than this share of the addresses:
// reading every row of the tables costs about what looking up half of them
// by id costs.
constexpr int64_t kScanShareDivisor = 2;

// The subtree's size as its first two levels suggest: the grandchildren of
// the sampled children stand for those of every child, and each level past
// the second grows by the ratio of the grandchildren to the children. Stops
// counting once past `enough`.
int64_t estimatedSize(const tree::SubtreeEstimate& e, int64_t depth, int64_t enough) {
  int64_t total = 1;
  if (depth < 1 || e.Children == 0) return total;
  total += e.Children;
  if (depth < 2 || e.Sampled == 0) return total;
  const double growth =
      static_cast<double>(e.SampledGrandchildren) / static_cast<double>(e.Sampled);
  double level = static_cast<double>(e.Children);
  for (int64_t l = 2; l <= depth && total <= enough && level >= 1; ++l) {
    level *= growth;
    total += level > static_cast<double>(enough) ? enough + 1 : static_cast<int64_t>(level);
  }
  return total;
}

}  // namespace

bool WorthScanning(const tree::SubtreeEstimate& estimate, int64_t depth) {
  const int64_t enough = estimate.HighestNumber / kScanShareDivisor;
  return estimatedSize(estimate, depth, enough) > enough;
}

Result<tree::Subtree> ScanSubtree(const dbutils::Tx& tx, std::string_view root_id, int64_t depth,
                                  bool desc, int64_t expected_addresses) {
  // Room made up front saves the copies of a growing list (and the memory
  // they touch); only the part used is ever touched.
  constexpr int64_t kMostRoomMade = 1 << 18;
  auto all = tree::ListAddressLinks(
      tx, static_cast<size_t>(std::clamp<int64_t>(expected_addresses, 0, kMostRoomMade)));
  if (!all) return std::unexpected(all.error());
  tree::Subtree subtree;
  subtree.Addresses = transform::WalkSubtree(std::move(*all), root_id, depth, desc);
  if (subtree.Addresses.empty()) return subtree;

  // Each id's place in Records once its first item row is read; the rows
  // come oldest first, so a later row of an id replaces the earlier.
  constexpr size_t kNoRecord = static_cast<size_t>(-1);
  std::unordered_map<std::string_view, size_t> slots;
  slots.reserve(subtree.Addresses.size());
  for (const AddressSpaceRecord& a : subtree.Addresses) slots.emplace(a.Id, kNoRecord);
  subtree.Records.reserve(slots.size());
  auto items = tree::ForEachItemRow(
      tx, [&](std::string_view id) { return slots.contains(id); },
      [&](TreeRecord&& r) {
        size_t& slot = slots.find(r.Id)->second;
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
    if (found != slots.end() && found->second != kNoRecord) {
      subtree.Records[found->second].Desc = text;
    }
  });
  if (!descs) return std::unexpected(descs.error());

  auto running = tree::ListAllRunning(tx);
  if (!running) return std::unexpected(running.error());
  for (auto& [id, started] : *running) {
    if (slots.contains(id)) subtree.Running.emplace(std::move(id), started);
  }
  return subtree;
}

Result<tree::Subtree> LoadViewSubtree(const dbutils::Tx& tx, std::string_view root_id,
                                      int64_t depth, bool desc) {
  if (depth >= 1) {
    auto estimate = tree::EstimateSubtree(tx, root_id, depth);
    if (!estimate) return std::unexpected(estimate.error());
    if (WorthScanning(*estimate, depth)) {
      return ScanSubtree(tx, root_id, depth, desc, estimate->HighestNumber);
    }
  }
  return tree::LoadSubtree(tx, root_id, depth, desc);
}

}  // namespace vintu::interactions::node
