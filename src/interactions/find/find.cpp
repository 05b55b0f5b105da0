#include "interactions/find/find.h"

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
        for (SearchMatch& m : *matches) {
          auto path = store::address_space::GetFullPath(tx, m.Id);
          if (!path) return std::unexpected(path.error());
          m.Path = std::move(path->Path);
        }
        return matches;
      });
}

}  // namespace vintu::interactions::find
