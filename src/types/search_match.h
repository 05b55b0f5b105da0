// The records of a word search: what it keeps besides its words, and one
// item it found.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "types/types.h"

namespace vintu {

// An unset filter keeps every item.
struct SearchFilters {
  std::optional<std::string> UnderId;  // only items strictly below this address
  std::optional<bool> Done;            // true: status Done only; false: all others
  std::optional<std::string> Tag;      // only items whose tag is this (case ignored)
  bool Queued = false;                 // only items with an entry in the work queue
  bool Over = false;                   // only items whose logged time exceeds their estimate
  int64_t Limit = -1;                  // at most this many; negative: no limit
};

// Marks around each matched word in SearchMatch::MarkedTitle.
inline constexpr char kMatchOpen = '\x01';
inline constexpr char kMatchClose = '\x02';

struct SearchMatch {
  std::string Id;
  // The title with each matched word between kMatchOpen and kMatchClose;
  // the plain title when the search had no words.
  std::string MarkedTitle;
  vintu::Status Status = Status::MissingStatus;
  bool TimerOpen = false;
  bool Queued = false;
  std::string Path;  // filled by interactions::find, "you/proj/7"
};

}  // namespace vintu
