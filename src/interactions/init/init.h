// The first run: the tables, the user's own namespace "you", the cursor
// "user" pointing at it, and the work queue.
#pragma once

#include <string>

#include "types/error.h"

namespace vintu::interactions::init {

// Creates the top-level namespace "you" (address, item titled "(you)") and
// the cursor "user" pointing at it, and returns "". REQUIRES: a write
// transaction on a file with the tables and neither of the two.
Result<std::string> InitSelfNamespace();

// What a command needs of the database's rows.
enum class Purpose {
  kCommand,  // the cursor, "you" and the queue, whole
  kCheck,    // nothing: "vintu check" reports and mends them
};

// Opens the database and makes it ready for a command. A file whose schema
// version, tables, cursor and queue are in place is only read (one shared
// lock). A new file (no tables, version 0; an empty file is one) gets the
// tables, the namespace "you", the cursor "user" and the work queue in one
// transaction. An older version is upgraded one version per transaction.
// Refused, with the file left unchanged: a newer version ("<file> has schema
// version N, which is newer than this vintu understands (M); the file was
// left unchanged"); a file with some of the tables but not all ("<file> is
// damaged: table <names> is missing; the file was left unchanged"); for
// kCommand, a file whose cursor "user" is missing, stored twice or not found
// through its index, or whose namespace "you" or queue root is missing
// ("<file> is damaged: <what>; run \"vintu check --repair\" to mend it; the
// file was left unchanged"). A file SQLite reports corrupt fails with its
// error, naming the file, also when the damage is in the root of a table or
// index that the command might not read (schema::ProbeRoots). When InitSelfNamespace fails, writes
// "2006/01/02 15:04:05 <error>" to standard error and ends the process with
// status 1. Other errors are returned.
Result<> InitDatabase(Purpose purpose = Purpose::kCommand);

}  // namespace vintu::interactions::init
