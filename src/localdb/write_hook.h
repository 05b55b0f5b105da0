// What the program's entry point gives its database handle so that every
// outermost write transaction also keeps the change journal: the command line
// to record, how many entries to keep, which b-tree roots to read before
// anything is written, and the two steps a transaction runs, Open right after
// it begins and Close right before it commits. The steps
// come from the code that keeps the journal; the database layer only calls
// what it was given and depends on nothing above it.
#pragma once

#include "localdb/database_layer.h"

#include <cstdint>
#include <string>

#include "types/error.h"

namespace vintu::dbutils {
class WriteTx;
}  // namespace vintu::dbutils

namespace vintu::localdb {

struct WriteHook {
  std::string CommandLine;  // as the user typed it, after the program's name
  int64_t Keep = 0;         // the newest entries kept; 0: none is recorded
  bool ProbeEveryRoot = false;  // every table's and index's; else the journal's
  // Each runs inside the transaction `tx`; an error fails the transaction
  // (Begin or Commit returns it, and nothing is written).
  Result<> (*Open)(const dbutils::WriteTx& tx, const WriteHook& hook) = nullptr;
  Result<> (*Close)(const dbutils::WriteTx& tx, const WriteHook& hook) = nullptr;
};

}  // namespace vintu::localdb
