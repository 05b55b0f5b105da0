#include "interactions/find/find.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "dbutils/transaction.h"
#include "store/address_space/queries.h"
#include "store/search/search.h"

namespace vintu::interactions::find {
namespace {

// Filters that at most this many items pass are served from those items (a
// pass over the item rows, then a walk up from each); with more passing,
// the walk down the tree in tree order meets the first of them early and
// stops at the limit.
constexpr int64_t kFewPassing = 1000;

Result<std::vector<SearchMatch>> findFiltered(const dbutils::Tx& tx,
                                              const SearchFilters& filters) {
  auto passing = store::search::ListPassing(tx, filters, kFewPassing + 1);
  if (!passing) return std::unexpected(passing.error());
  if (static_cast<int64_t>(passing->size()) > kFewPassing) {
    return store::search::FindFiltered(tx, filters);
  }
  return store::search::FindAmong(tx, filters, *passing);
}

}  // namespace

Result<std::vector<SearchMatch>> Find(localdb::Db& db, const std::string& words,
                                      const SearchFilters& filters) {
  return dbutils::InReadTransaction(
      db, [&](const dbutils::Tx& tx) -> Result<std::vector<SearchMatch>> {
        auto matches = words.empty() ? findFiltered(tx, filters)
                                     : store::search::FindWords(tx, words, filters);
        if (!matches) return std::unexpected(matches.error());
        std::vector<std::string_view> ids;
        ids.reserve(matches->size());
        for (const SearchMatch& m : *matches) ids.push_back(m.Id);
        auto paths = store::address_space::GetFullPaths(tx, ids);
        if (!paths) return std::unexpected(paths.error());
        for (size_t i = 0; i < matches->size(); ++i) (*matches)[i].Path = std::move((*paths)[i]);
        return matches;
      });
}

}  // namespace vintu::interactions::find
