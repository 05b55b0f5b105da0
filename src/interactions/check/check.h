// Checking the database against its invariants and repairing what is safe
// to repair: the file as SQLite sees it, every address reachable from a
// top-level namespace (no parent cycle, no orphan), an item row for every
// item address and the reverse, equal parent links in both tables, one row
// per item, references (queue entries among them) that name an item, the
// top-level namespace "you", the queue root, one cursor that names an
// address or the top, a search index equal to the items and whole, and a
// change journal whose rows name journaled tables and changes, hold images
// that can be restored and belong to entries.
#pragma once

#include <string>
#include <vector>

#include "localdb/db_handle.h"
#include "types/error.h"

namespace vintu::interactions::check {

// One line per problem found, in this order: what SQLite's integrity check
// reports ("integrity: <its line>"), then each orphan subtree and each cycle
// of parent links, items without an address, item addresses without an
// item, unequal parent links, items stored more than once, references whose
// item does not exist, a missing "you", a missing queue root, a cursor
// stored more than once, a cursor that names nothing, search index rows that
// differ from the items ("search index: N rows differ from the items") and,
// the journal's damage ("journal: 3 rows name a table that is not
// journaled", "... name no known change", "... hold no restorable image",
// "... belong to no entry", "journal: 2 undo links belong to no entry";
// "1 row names", "1 undo link belongs") and, when SQLite finds the file whole, what FTS5's
// check of the search index reports ("search index: <its error>"). Empty when
// everything holds. Reads in one read transaction, then runs the index check in
// a write transaction that is rolled back; stored texts are quoted with their
// control characters replaced.
Result<std::vector<std::string>> Check(localdb::Db& db);

// Repairs, in one write transaction, what can be repaired without losing
// anything, and returns one line per repair: a cursor stored more than once
// keeps its first row; damaged indexes are rebuilt from their tables; a
// missing top-level "you" is created again; every orphan subtree and every
// cycle is moved under a new item titled "Recovered" under "you" (a cycle is
// broken at its lowest-numbered item); an item without an address gets one
// there; an item stored more than once keeps its newest row; a reference
// whose item does not exist is removed; an item address without an item gets
// an empty item titled "(recovered item)"; the item table's parent links are
// set to the address space's; a missing queue is created again; a missing
// cursor, or one that names nothing, returns to "you"; a damaged change
// journal is dropped whole ("dropped the damaged change journal (N
// entries); the items are unchanged"), which touches no item; last, a search
// index that differs from the items or fails FTS5's check is rebuilt. The
// repairs are one change of the journal (when it is not dropped). Errors:
// SQLite finds the file damaged beyond its indexes ("the database file is
// damaged; restore it from a copy: <first problem>"); store errors. On error
// nothing is changed.
Result<std::vector<std::string>> Repair(localdb::Db& db);

}  // namespace vintu::interactions::check
