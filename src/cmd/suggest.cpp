#include "cmd/suggest.h"

#include <algorithm>
#include <vector>

namespace vintu::cmd {
namespace {

constexpr size_t kMaxEdits = 2;

// Edits from `a` to `b`: inserting, deleting or changing one character, or
// swapping two neighbours (optimal string alignment distance).
size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::optional<std::string> Suggest(std::string_view word,
                                   const std::vector<std::string>& candidates) {
  if (word.empty()) return std::nullopt;
  // A short word may differ from a command in fewer places than it has letters.
  size_t max_edits = std::min(kMaxEdits, word.size() - 1);
  std::optional<std::string> best;
  size_t best_edits = max_edits + 1;
  for (const std::string& c : candidates) {
    if (c == word) return std::nullopt;
    size_t edits = c.starts_with(word) ? 0 : editDistance(word, c);
    if (edits < best_edits) {
      best = c;
      best_edits = edits;
    }
  }
  return best;
}

}  // namespace vintu::cmd
