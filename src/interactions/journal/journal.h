// Taking changes back and listing them: `vintu undo` and `vintu history`
// over the change journal (interactions/journal/recording.h keeps it).
#pragma once

#include <cstdint>
#include <vector>

#include "localdb/db_handle.h"
#include "types/error.h"
#include "types/journal_entry.h"

namespace vintu::interactions::journal {

// Takes back the newest `count` entries in effect (undo_order.h), newest
// first, each by restoring the rows it recorded in reverse order: an
// inserted row is deleted, an updated one gets its columns back, a deleted
// one is inserted again under its rowid. All of it is one write
// transaction, which the write hook records as an entry of its own (so
// undoing it brings the change back); the entry links each entry it took
// back. Undoing an undo makes the entries it took back in effect again, and
// they are the next ones taken back. When the cursor is left on an address
// that no longer exists it moves to the nearest ancestor that does (the
// namespace "you" when none). Returns the entries taken back, newest first
// (Number, When, CommandLine, Rows); empty, with nothing written, when every
// entry is taken back already. Errors, with nothing changed: an entry that
// no longer matches the database ("entry N no longer matches the database:
// <why>"), as when the file was changed outside vintu; store errors.
// REQUIRES: the handle's write hook records (Hook with a keep above 0).
Result<std::vector<JournalEntry>> Undo(localdb::Db& db, int64_t count);

// The newest `count` entries, newest first, each marked Undone when it is
// taken back now, an undo's with the entries it took back. Read in one read
// transaction.
Result<std::vector<JournalEntry>> History(localdb::Db& db, int64_t count);

}  // namespace vintu::interactions::journal
