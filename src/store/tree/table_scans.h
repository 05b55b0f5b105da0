// Whole-table reads for a view that covers most of the tree: each table is
// read once in storage order, which costs a fraction of looking each row up
// by id when most rows are wanted.
#pragma once

#include "localdb/database_layer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dbutils/transaction.h"
#include "types/error.h"
#include "types/time.h"
#include "types/tree_record.h"
#include "types/types.h"

namespace vintu::store::tree {

// How large the subtree of a root looks from its first two levels, and how
// many addresses the table may hold.
struct SubtreeEstimate {
  int64_t Children = 0;
  // The grandchildren under the first `Sampled` children (at most
  // kSampledChildren), counted up to half of HighestNumber and one; 0 when
  // the depth asked for is below 2.
  int64_t Sampled = 0;
  int64_t SampledGrandchildren = 0;
  // The highest address number: the number of addresses ever made, never
  // fewer than those there are.
  int64_t HighestNumber = 0;
};

inline constexpr int64_t kSampledChildren = 8;

// The children of `root_id` and (for a `depth` of 2 or more) the
// grandchildren under a sample of them, with the highest address number.
Result<SubtreeEstimate> EstimateSubtree(const dbutils::Tx &tx, std::string_view root_id,
                                        int64_t depth);

// Whether a subtree with the first two levels of `estimate`, read `depth`
// levels deep, looks larger than half the highest address number, when
// reading each table once costs less than looking its rows up by id: each
// level past the second grows by the ratio of the grandchildren to the
// children.
bool WorthScanning(const SubtreeEstimate &estimate, int64_t depth);

// Every address's id, parent, number and creation time (ReadAddressLink), in
// a list made with room for `expected` rows (up to 2¹⁸ of them).
Result<std::vector<AddressSpaceRecord>> ListAddressLinks(const dbutils::Tx &tx,
                                                         int64_t expected);

// The content a view shows (ReadItemContent) of every item row whose id
// `wanted` accepts, oldest first (so the last row of an id is its newest),
// with an empty description.
Result<> ForEachItemRow(const dbutils::Tx &tx,
                        const std::function<bool(std::string_view id)> &wanted,
                        const std::function<void(TreeRecord &&)> &take);

// Every description with its id.
Result<> ForEachDescription(const dbutils::Tx &tx,
                            const std::function<void(std::string_view id,
                                                     std::string_view desc)> &take);

// When each running timer started, by id: the rows whose opening is set and
// closing is not.
Result<std::vector<std::pair<std::string, Time>>> ListAllRunning(const dbutils::Tx &tx);

} // namespace vintu::store::tree
