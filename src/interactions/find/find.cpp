#include "interactions/find/find.h"

#include <string_view>
#include <vector>

#include "dbutils/transaction.h"
#include "store/address_space/queries.h"
#include "store/search/search.h"

namespace vintu::interactions::find {

Result<std::vector<SearchMatch>> Find(localdb::Db& db, const std::string& words,
                                      const SearchFilters& filters) {
  return dbutils::InReadTransaction(
      db, [&](const dbutils::Tx& tx) -> Result<std::vector<SearchMatch>> {
        auto matches = words.empty() ? store::search::FindFiltered(tx, filters)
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
