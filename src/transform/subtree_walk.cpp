#include "transform/subtree_walk.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

namespace vintu::transform {

std::vector<AddressSpaceRecord> WalkSubtree(std::vector<AddressSpaceRecord> all,
                                            std::string_view root_id, int64_t depth, bool desc) {
  const auto root = std::find_if(all.begin(), all.end(),
                                 [&](const AddressSpaceRecord& a) { return a.Id == root_id; });
  if (root == all.end()) return {};

  // Children by parent id, in the order of `all`; the root is nobody's child.
  std::unordered_map<std::string_view, std::vector<size_t>> children;
  children.reserve(all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    const AddressSpaceRecord& a = all[i];
    if (a.ParentId.empty() || a.Id == root_id) continue;
    children[a.ParentId].push_back(i);
  }

  // The walk goes level by level, so each level is one run of `visits`,
  // sorted on its own by the keys carried beside the row.
  struct Visit {
    int64_t Level;
    Time CreatedAt;
    int64_t NumericId;
    size_t Row;
  };
  auto visit = [&](int64_t level, size_t row) {
    return Visit{level, all[row].CreatedAt, all[row].NumericId, row};
  };
  std::vector<Visit> visits{visit(0, static_cast<size_t>(root - all.begin()))};
  for (size_t next = 0; next < visits.size(); ++next) {
    const Visit v = visits[next];
    if (v.Level >= depth) continue;
    auto found = children.find(all[v.Row].Id);
    if (found == children.end()) continue;
    for (size_t child : found->second) visits.push_back(visit(v.Level + 1, child));
  }

  auto before = [desc](const Visit& a, const Visit& b) {
    auto ka = std::tie(a.CreatedAt, a.NumericId);
    auto kb = std::tie(b.CreatedAt, b.NumericId);
    return desc ? kb < ka : ka < kb;
  };
  for (auto level = visits.begin(); level != visits.end();) {
    auto end = std::find_if(level, visits.end(),
                            [&](const Visit& v) { return v.Level != level->Level; });
    std::sort(level, end, before);
    level = end;
  }
  std::vector<AddressSpaceRecord> walked;
  walked.reserve(visits.size());
  // Each row is visited once at most: its one parent link decides its level.
  for (const Visit& v : visits) walked.push_back(std::move(all[v.Row]));
  return walked;
}

}  // namespace vintu::transform
