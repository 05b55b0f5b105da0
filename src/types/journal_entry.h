// One entry of the change journal as the history shows it: a change a
// command committed, and whether it has been taken back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "types/time.h"

namespace vintu {

struct JournalEntry {
  int64_t Number = 0;
  Time When = kUnsetTime;
  std::string CommandLine;     // as typed, after the program's name
  int64_t Rows = 0;            // rows it inserted, updated or deleted
  bool Undone = false;         // its change is taken back now
  std::vector<int64_t> Undid;  // for an undo: the entries it took back, newest first
};

}  // namespace vintu
