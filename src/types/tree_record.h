// The item record (an address row joined with its item row), the partial
// update written by the item store, and the merge rule for updates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "types/types.h"

namespace vintu {

// An address followed by the item's own fields. The item's CreatedAt and
// UpdatedAt hide the address's; reach those as AddressSpaceRecord::CreatedAt.
struct TreeRecord : AddressSpaceRecord {
  std::string Title;
  std::string Desc;
  vintu::Status Status = Status::MissingStatus;
  Duration Logged{0};
  int64_t Prio = 0;
  int64_t Difficulty = 0;
  Duration Estimate{0};
  vintu::Category Category = Category::MissingCat;
  std::string Tag;
  std::string Message;
  int64_t Flags = 0;
  Time TimeOpened = kUnsetTime;
  Time TimeClosed = kUnsetTime;
  Time CreatedAt = kUnsetTime;
  Time UpdatedAt = kUnsetTime;

  // Each ORs its bit into Flags and returns the new Flags.
  int64_t SetLogged() { return Flags |= kFlagLogged; }
  int64_t SetStatus() { return Flags |= kFlagStatus; }
  int64_t SetPrio() { return Flags |= kFlagPrio; }
  int64_t SetDifficulty() { return Flags |= kFlagDifficulty; }
  int64_t SetEstimate() { return Flags |= kFlagEstimate; }
  int64_t SetCat() { return Flags |= kFlagCategory; }

  // Sets the bit of every argument that is true, in argument order; never clears a bit.
  int64_t BatchSetFlags(bool logged, bool status, bool prio, bool difficulty, bool estimate,
                        bool cat);

  bool IsLoggedSet() const { return Flags & kFlagLogged; }
  bool IsStatusSet() const { return Flags & kFlagStatus; }
  bool IsPrioSet() const { return Flags & kFlagPrio; }
  bool IsDifficultySet() const { return Flags & kFlagDifficulty; }
  bool IsEstimateSet() const { return Flags & kFlagEstimate; }
  bool IsCatSet() const { return Flags & kFlagCategory; }
  bool IsAggSet() const { return Flags & kFlagAggregate; }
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
