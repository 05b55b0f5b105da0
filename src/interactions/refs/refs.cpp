#include "interactions/refs/refs.h"

#include "dbutils/transaction.h"
#include "store/refs/refs.h"

namespace vintu::interactions::refs {

Result<> SaveRefs(const std::vector<TextRef>& refs) {
  auto tx = dbutils::Transaction::Begin();
  if (!tx) return std::unexpected(tx.error());
  auto cleared = store::refs::ClearRefs();
  if (!cleared) return cleared;
  for (const TextRef& ref : refs) {
    auto saved = store::refs::SaveRef(ref.Num, ref.Body);
    if (!saved) return saved;
  }
  return tx->Commit();
}

Result<RefRecord> Lookup(int64_t num) { return store::refs::GetRef(num); }

}  // namespace vintu::interactions::refs
