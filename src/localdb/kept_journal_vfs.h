// SQLite's default file system layer with one change: a rollback journal
// that already exists is opened without asking SQLite to create it. SQLite
// syncs the directory after opening a journal it was asked to create, so
// that the new file's name survives a power cut; a journal an earlier commit
// left in place (vintu keeps it between commands) is already named there,
// and that sync, one of every commit's few, bought nothing.
#pragma once

#include "localdb/database_layer.h"

namespace vintu::localdb {

// The layer's name for sqlite3_open_v2, registered on the first call (not
// as the default); null when SQLite has no default layer to build on.
const char* KeptJournalVfs();

}  // namespace vintu::localdb
