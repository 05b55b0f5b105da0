/*
 * Reads the work queue from the address space, each function running one statement in the caller's
 * transaction with no shared state. GetQ and ListQueuedIds find the queue node as the row aliased
 * your_q with a non-empty object_id. ListQAddresses starts from the row aliased your_q of type
 * 'ref' and walks outward from it.
 */
#include "store/address_space/queue.h"

#include "dbutils/query.h"
#include "store/address_space/address_space_internal.h"

namespace vintu::store::address_space {
namespace {

constexpr char kGetQSql[] =
    "SELECT id FROM address_space WHERE alias = 'your_q' AND object_id != ''";

// Each step follows a ref's object_id to its target and also parent links to children. seen holds
// the comma-wrapped ids on the current path (",r,e," becomes ",r,e,x,"), and instr rejects any id
// already on it. Cycles therefore end, while an item reached by two paths still appears twice.
constexpr char kListQSql[] =
    "WITH RECURSIVE refs(id, parent_id, tln_id, numeric_id, object_type, object_id, alias, "
    "special, created_at, updated_at, depth, seen) AS ("
    "  SELECT id, parent_id, tln_id, numeric_id, object_type, object_id, alias, special, "
    "    created_at, updated_at, 0, ',' || id || ','"
    "  FROM address_space WHERE id = (SELECT id FROM address_space "
    "    WHERE alias = 'your_q' AND object_type = 'ref' LIMIT 1)"
    "  UNION ALL"
    "  SELECT wt.id, wt.parent_id, wt.tln_id, wt.numeric_id, wt.object_type, wt.object_id, "
    "    wt.alias, wt.special, wt.created_at, wt.updated_at, r.depth + 1, r.seen || wt.id || ','"
    "  FROM refs r JOIN address_space wt"
    "    ON (r.object_type = 'ref' AND wt.id = r.object_id) OR wt.parent_id = r.id"
    "  WHERE instr(r.seen, ',' || wt.id || ',') = 0"
    ") "
    "SELECT id, parent_id, tln_id, numeric_id, object_type, object_id, alias, special, "
    "  created_at, updated_at FROM refs ORDER BY depth, numeric_id";

// DISTINCT collapses an item that several entries refer to into one id.
constexpr char kListQueuedIdsSql[] =
    "SELECT DISTINCT e.object_id FROM address_space e WHERE e.object_type = 'ref'"
    " AND e.parent_id IN (SELECT id FROM address_space WHERE alias = 'your_q' AND object_id != '')";

}  // namespace

Result<std::vector<std::string>> ListQueuedIds(const dbutils::Tx& tx) {
  return dbutils::QueryAll<std::string>(tx, kListQueuedIdsSql);
}

Result<std::string> GetQ(const dbutils::Tx& tx) {
  // Required turns the absence of a row into NoRows.
  return dbutils::Required(dbutils::QueryOne<std::string>(tx, kGetQSql));
}

Result<std::vector<AddressSpaceRecord>> ListQAddresses(const dbutils::Tx& tx) {
  return dbutils::QueryAll(tx, kListQSql, ReadAddressRow);
}

}  // namespace vintu::store::address_space
