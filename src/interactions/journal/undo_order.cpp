#include "interactions/journal/undo_order.h"

#include <algorithm>
#include <functional>
#include <map>

namespace vintu::interactions::journal {

std::set<int64_t> HiddenEntries(const std::vector<int64_t>& numbers,
                                const std::vector<store::journal::UndidLink>& links) {
  std::map<int64_t, std::vector<int64_t>> undid;
  for (const store::journal::UndidLink& link : links) undid[link.Entry].push_back(link.Undid);
  std::vector<int64_t> newest_first = numbers;
  std::sort(newest_first.begin(), newest_first.end(), std::greater<>());
  // An undo is newer than what it took back: deciding from the newest down,
  // whether an entry is hidden is known before its own links are followed.
  std::set<int64_t> hidden;
  for (int64_t n : newest_first) {
    if (hidden.contains(n)) continue;
    auto found = undid.find(n);
    if (found == undid.end()) continue;
    hidden.insert(found->second.begin(), found->second.end());
  }
  return hidden;
}

std::optional<int64_t> NewestInEffect(const std::vector<int64_t>& numbers,
                                      const std::vector<store::journal::UndidLink>& links,
                                      int64_t below) {
  const std::set<int64_t> hidden = HiddenEntries(numbers, links);
  std::optional<int64_t> newest;
  for (int64_t n : numbers) {
    if (n < below && !hidden.contains(n) && (!newest || n > *newest)) newest = n;
  }
  return newest;
}

}  // namespace vintu::interactions::journal
