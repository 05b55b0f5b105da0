// The first run: the tables, the user's own namespace "you", the cursor
// "user" pointing at it, and the work queue.
#pragma once

#include <string>

#include "types/error.h"

namespace vintu::interactions::init {

// Returns the id held by the "user" cursor, or creates the namespace "you"
// (address, item titled "(you)") and the cursor pointing at it and returns "".
Result<std::string> InitSelfNamespace();

// Opens the database, then creates the tables, InitSelfNamespace, then InitQ.
// A run that finds the schema, the cursor and the queue in place only reads
// (one shared lock); otherwise the missing tables and rows are written in one
// transaction, so a failure leaves none of them. When
// InitSelfNamespace fails, writes "2006/01/02 15:04:05 <error>" to standard
// error and ends the process with status 1. Other errors are returned.
Result<> InitDatabase();

}  // namespace vintu::interactions::init
