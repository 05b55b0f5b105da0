// The first run: the tables, the user's own namespace "you", the cursor
// "user" pointing at it, and the work queue.
#pragma once

#include <string>

#include "types/error.h"

namespace vintu::interactions::init {

// Returns the id held by the "user" cursor. Without a cursor row, points a
// new cursor at the top-level namespace "you" and returns its id; when there
// is no such namespace either, creates it (address, item titled "(you)") and
// the cursor pointing at it, and returns "".
Result<std::string> InitSelfNamespace();

// Opens the database and makes it ready for a command. A file whose schema
// version, tables, cursor and queue are in place is only read (one shared
// lock). A new file (no tables, version 0; an empty file is one) gets the
// tables, the namespace "you", the cursor "user" and the work queue in one
// transaction. An older version is upgraded one version per transaction.
// Refused, with the file left unchanged: a newer version ("<file> has schema
// version N, which is newer than this vintu understands (M); the file was
// left unchanged") and a file with some of the tables but not all ("<file>
// is damaged: table <names> is missing; the file was left unchanged"); a file
// SQLite reports corrupt fails with its error, naming the file. When
// InitSelfNamespace fails, writes "2006/01/02 15:04:05 <error>" to standard
// error and ends the process with status 1. Other errors are returned.
Result<> InitDatabase();

}  // namespace vintu::interactions::init
