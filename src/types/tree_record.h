// The item record (an address row joined with its item row), the partial
// update written by the item store, and the merge rule for updates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "types/types.h"

namespace vintu {

// An address followed by the item's fields and the row's own. The item's
// CreatedAt and UpdatedAt hide the address's; reach those as
// AddressSpaceRecord::CreatedAt.
struct TreeRecord : AddressSpaceRecord, ItemFields {
  std::string Message;
  Time TimeOpened = kUnsetTime;
  Time TimeClosed = kUnsetTime;
  Time CreatedAt = kUnsetTime;
  Time UpdatedAt = kUnsetTime;

  // True while the item's timer fields record an opening without a closing.
  bool IsStackOpen() const { return !IsUnset(TimeOpened) && IsUnset(TimeClosed); }
};

// The partial update of an item, as the item store writes it. Status and
// Category hold their text forms.
struct TreeUpdateRecord {
  std::string Id;
  std::string Alias;
  std::string Title;
  std::string Desc;
  std::string Status;
  Duration Logged{0};
  int64_t Prio = 0;
  int64_t Difficulty = 0;
  Duration Estimate{0};
  std::string Category;
  std::string Tag;
  std::string Message;
  int64_t Flags = 0;
  Time TimeOpened = kUnsetTime;
  Time TimeClosed = kUnsetTime;
};

// Merges the update `b` into the stored record `a` and returns the result:
// address links from `a`; texts, status, numbers and category from `b` unless
// zero there; logged times added; flags ORed; times picked. A sum of logged
// times outside the nanosecond range: nothing.
std::optional<TreeRecord> MergeRecords(const TreeRecord& a, const TreeRecord& b);

}  // namespace vintu
