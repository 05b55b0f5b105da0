/*
 * Wraps the reference store in transactions. SaveRefs clears the stored references and then saves
 * each given one inside a single write transaction. Lookup reads one reference inside a read
 * transaction.
 */
#include "interactions/refs/refs.h"

#include "dbutils/transaction.h"
#include "store/refs/refs.h"

namespace vintu::interactions::refs {

Result<> SaveRefs(localdb::Db& db, const std::vector<TextRef>& refs) {
  return dbutils::InWriteTransaction(db, [&](const dbutils::WriteTx& tx) -> Result<> {
    auto cleared = store::refs::ClearRefs(tx);
    // Returning the error from the callback ends the transaction with the table as it was.
    if (!cleared) return cleared;
    for (const TextRef& ref : refs) {
      auto saved = store::refs::SaveRef(tx, ref.Num, ref.Body);
      if (!saved) return saved;
    }
    return {};
  });
}

Result<RefRecord> Lookup(localdb::Db& db, int64_t num) {
  return dbutils::InReadTransaction(
      db, [&](const dbutils::Tx& tx) { return store::refs::GetRef(tx, num); });
}

}  // namespace vintu::interactions::refs
