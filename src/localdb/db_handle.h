// The open database as the command handlers see it: a handle they receive
// from the entry point and pass to the interactions, with nothing they can
// call on it. Only the database layer's headers (localdb/localdb.h) define it.
#pragma once

namespace vintu::localdb {
class Db;
}  // namespace vintu::localdb
