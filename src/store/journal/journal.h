// The change journal's store: its entries (one per change a command
// committed), the before-image of every row each one touched, and which
// entries an undo took back. A process about to write starts recording: the
// handle captures the changes to the journaled tables as they happen
// (localdb/change_capture.h), and RecordRows writes them, in the same
// transaction, as the rows of the pending entry: the one numbered after the
// newest, which becomes an entry when its transaction closes it.
#pragma once

#include "localdb/database_layer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbutils/transaction.h"
#include "store/journal/journaled_tables.h"
#include "types/error.h"
#include "types/time.h"

namespace vintu::store::journal {

// Starts capturing the changes to the journaled tables in `tx`, until its
// outermost transaction ends. Nothing is read or written.
void StartRecording(const dbutils::WriteTx& tx);

// The changes captured in `tx` and not written yet, oldest first; an
// update that changes no value is none. Errors: a journaled table's row
// has another count of columns than the whitelist's ("table tree has 19
// columns, not 18").
Result<localdb::ChangeList> TakeChanges(const dbutils::WriteTx& tx);

// The changes TakeChanges would hand over, left in place.
const localdb::ChangeList& CapturedChanges(const dbutils::WriteTx& tx);

// True for a change of another table than the cursor's.
bool IsDataChange(const localdb::CapturedChange& change);

// The parent the address `id` had when one of `changes` deleted it; none
// when none of them did.
std::optional<std::string> DeletedAddressParent(const localdb::ChangeList& changes,
                                                std::string_view id);

// Writes `changes` (of TakeChanges) as rows of the entry `entry`, in their
// order, each with the table's name, the change, the rowid (and where an
// update moved it) and the image: for an update or delete ImageJson of the
// row before, for an insert KeyJson of the new row; many rows to a
// statement (dbutils::InsertRows).
Result<> RecordRows(const dbutils::WriteTx& tx, int64_t entry,
                    const localdb::ChangeList& changes);

// The numbers of the newest and the oldest entry; 0 and 0 when there is
// none. The pending entry is numbered Newest + 1.
struct EntryBounds {
  int64_t Newest = 0;
  int64_t Oldest = 0;
};
Result<EntryBounds> Bounds(const dbutils::Tx& tx);

// One entry of the journal.
struct EntryRecord {
  int64_t Number = 0;
  Time When = kUnsetTime;
  std::string CommandLine;
  int64_t Rows = 0;
};

// Adds the entry `entry`. Errors: its number is taken.
Result<> AddEntry(const dbutils::WriteTx& tx, const EntryRecord& entry);

// Every entry, newest first.
Result<std::vector<EntryRecord>> ListEntries(const dbutils::Tx& tx);

// An undo's entry and one entry it took back.
struct UndidLink {
  int64_t Entry = 0;
  int64_t Undid = 0;
};

// Records that the entry `entry` took back the entry `undid`.
Result<> AddUndid(const dbutils::WriteTx& tx, int64_t entry, int64_t undid);

// Every link, by entry then undid.
Result<std::vector<UndidLink>> ListUndid(const dbutils::Tx& tx);

// A recorded row: which change it was, to which row, and the row before it.
struct RowImage {
  int64_t Seq = 0;
  std::string Table;
  std::string Op;       // kInsert, kUpdate or kDelete
  int64_t RowId = 0;    // the row's rowid (before an update)
  int64_t MovedTo = 0;  // an update's rowid after it, when it moved the row; else RowId
  std::string Image;    // JSON object of the columns before; "" for an insert
};

// The rows of entry `entry`, in the order they were recorded.
Result<std::vector<RowImage>> EntryRows(const dbutils::Tx& tx, int64_t entry);

// Takes back the change `row` records, by the statement RestoreSql builds
// from the whitelist, and returns the count of rows it changed (an insert's
// row may be gone already: 0; an updated row whose key changed: 0). Errors:
// an inserted row that another row's rowid now hides ("row 5 of tree is no
// longer under its rowid"); a table that is not journaled ("the
// journal names no journaled table <name>"), a change that is none of the
// three ("the journal names no change <op>"), SQLite's (a row in the way of
// a restored one, an image that is not JSON).
Result<int64_t> Restore(const dbutils::WriteTx& tx, const RowImage& row);

// Deletes the entries numbered below `number`, the rows recorded for them
// and their undo links (three statements, each its own operation).
Result<> DeleteEntriesBefore(const dbutils::WriteTx& tx, int64_t number);
Result<> DeleteRowsBefore(const dbutils::WriteTx& tx, int64_t number);
Result<> DeleteUndidBefore(const dbutils::WriteTx& tx, int64_t number);

// What is wrong with the journal, counted: rows naming a table that is not
// journaled or a change that is not one of the three; images that are not a
// JSON object holding every column of their table (an insert's: its key);
// rows of no entry; links of no entry.
struct JournalDamage {
  int64_t UnknownTables = 0;
  int64_t UnknownChanges = 0;
  int64_t BadImages = 0;
  int64_t RowsWithoutEntry = 0;
  int64_t LinksWithoutEntry = 0;
  bool Any() const {
    return UnknownTables + UnknownChanges + BadImages + RowsWithoutEntry + LinksWithoutEntry > 0;
  }
};
Result<JournalDamage> FindDamage(const dbutils::Tx& tx);

}  // namespace vintu::store::journal
