// The first run: the tables, the user's own namespace "you", the cursor
// "user" pointing at it, and the work queue.
#pragma once

#include <string>

#include "config/config.h"
#include "dbutils/transaction.h"
#include "localdb/localdb.h"
#include "types/error.h"

namespace vintu::interactions::init {

// Creates a top-level namespace "you" (address, item titled "(you)") and
// returns its address id, in `tx`.
Result<std::string> CreateYou(const dbutils::WriteTx& tx);

// CreateYou, then the cursor "user" pointing at it; returns "". REQUIRES: a
// file with the tables and neither of the two.
Result<std::string> InitSelfNamespace(const dbutils::WriteTx& tx);

// What a command needs of the database's rows.
enum class Purpose {
  kCommand,  // the cursor, "you" and the queue, whole
  kCheck,    // nothing: "vintu check" reports and mends them
};

// Why the database could not be made ready. The program reports it as a fatal
// log line, or, when PlainLine (the namespace "you" could not be set up), as
// the plain line "2006/01/02 15:04:05 <error>" on standard error; both end the
// command with status 1.
struct InitFailure {
  Error Cause;
  bool PlainLine = false;
};

// Opens the database and makes it ready for a command; returns the open
// handle, which the caller owns. A file whose schema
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
// file was left unchanged"). A file SQLite reports corrupt in what this
// reads fails with its error, naming the file (the roots of the b-trees it
// does not read are read before a command's first write: journal::Hook).
// Every failure is returned; a failed InitSelfNamespace is marked PlainLine.
// The file is settings.DBFilePath, checked every
// settings.IntegrityCheckEvery write transactions.
std::expected<localdb::Db, InitFailure> InitDatabase(const config::Config& settings,
                                                     Purpose purpose = Purpose::kCommand);

}  // namespace vintu::interactions::init
