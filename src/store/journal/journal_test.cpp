/*
 * Tests the change journal's capture, recording and restoring of rows. The fixture turns every
 * journaled table into quoted text with rowids, writes the captured changes as the rows of the
 * entry after the newest, and restores those rows newest first. Most tests compare that text
 * before the changes and after the restore. The rest check which changes are captured or
 * forgotten, that Restore builds its statements from the whitelist alone and leaves a row whose
 * key differs, and that FindDamage counts each kind of damage.
 */
#include <ranges>
#include <string>

#include <gtest/gtest.h>

#include "dbutils/query.h"
#include "store/journal/journal.h"
#include "store/search/search.h"
#include "testutil/database_test.h"

namespace vintu::store::journal {
namespace {

using testutil::DatabaseTest;

// Each helper works in the fixture's open write transaction tx(), so StartRecording, the writes,
// TakeChanges and the restores all see the same uncommitted state.
class JournalStore : public DatabaseTest {
 protected:
  // Every row of the journaled tables, rowids included.
  std::string Rows() {
    std::string out;
    // quote() writes each value with its type, so NULL, the text '1' and the integer 1 differ in
    // the snapshot, and the rowid in front catches a row that came back under another number.
    for (const char* sql :
         {"SELECT group_concat(r, char(10)) FROM (SELECT rowid || ':' || quote(id) || quote("
          "parent_id) || quote(title) || quote(logged) || quote(flags) || quote(updated_at) AS r "
          "FROM tree ORDER BY rowid)",
          "SELECT group_concat(r, char(10)) FROM (SELECT rowid || ':' || quote(id) || "
          "quote(parent_id) || quote(alias) || quote(object_id) AS r FROM address_space ORDER BY "
          "rowid)",
          "SELECT group_concat(rowid || ':' || quote(id) || quote(desc), char(10)) FROM descs",
          "SELECT group_concat(rowid || ':' || quote(id) || quote(opening_interval), char(10)) "
          "FROM intervals",
          "SELECT group_concat(rowid || ':' || quote(type) || quote(cursor), char(10)) FROM "
          "cursors"}) {
      // The newline keeps one table's output apart from the next, so a row cannot seem to move
      // between tables unnoticed.
      out += QueryText(sql) + "\n";
    }
    return out;
  }

  void Run(const std::string& sql) { ASSERT_TRUE(dbutils::Exec(tx(), sql)) << sql; }

  // Writes the captured changes as the pending entry's rows.
  void RecordPending() {
    auto changes = TakeChanges(tx());
    ASSERT_TRUE(changes) << changes.error().text;
    // The pending entry is numbered one past the newest entry; Bounds must succeed here, since
    // .value() is taken unchecked.
    ASSERT_TRUE(RecordRows(tx(), Bounds(tx()).value().Newest + 1, *changes));
  }

  // Restores the pending entry's rows newest first.
  void TakeBackPending() {
    auto rows = EntryRows(tx(), Bounds(tx()).value().Newest + 1);
    ASSERT_TRUE(rows) << rows.error().text;
    // Reversed so a later change is undone first: after an insert and then an update of the same
    // row, the update's image is restored before the insert's delete removes the row.
    for (const RowImage& row : std::views::reverse(*rows)) {
      auto changed = Restore(tx(), row);
      ASSERT_TRUE(changed) << row.Table << " " << row.Op << ": " << changed.error().text;
    }
  }
};

TEST_F(JournalStore, RecordsEveryChangeOfAJournaledTableAndRestoresTheRowsExactly) {
  const std::string a = AddItem(you_id(), "Alpha", "a");
  const std::string b = AddItem(a, "Beta");
  Run("INSERT INTO descs (id, desc) VALUES ('" + a + "', 'text of a')");
  Run("INSERT INTO intervals (id, opening_interval, closing_interval) VALUES ('" + b + "', 5, 6)");
  const std::string before = Rows();
  // Recording starts only after the setup, so the rows written above are the state the restore
  // must reach again.
  StartRecording(tx());

  // Each table gets an insert, an update and a delete; one update moves its row.
  const std::string c = AddItem(b, "Gamma");
  Run("UPDATE tree SET title = 'Renamed', logged = 1.5, flags = NULL WHERE id = '" + a + "'");
  // Changing the rowid itself tests an update that moves a row, which the restore must put back
  // under rowid of the item before.
  Run("UPDATE tree SET rowid = 1000 WHERE id = '" + b + "'");
  Run("UPDATE address_space SET parent_id = '" + you_id() + "', alias = 'moved' WHERE id = '" + b +
      "'");
  Run("UPDATE descs SET desc = 'new text' WHERE id = '" + a + "'");
  Run("INSERT INTO descs (id, desc) VALUES ('" + c + "', 'text of c')");
  Run("UPDATE intervals SET opening_interval = 7 WHERE id = '" + b + "'");
  Run("INSERT INTO intervals (id, opening_interval, closing_interval) VALUES ('" + c + "', 1, 2)");
  Run("UPDATE cursors SET cursor = '" + c + "'");
  Run("DELETE FROM tree WHERE id = '" + a + "'");  // its description goes with it
  Run("DELETE FROM address_space WHERE id = '" + a + "'");
  Run("DELETE FROM intervals WHERE id = '" + b + "'");
  // Not journaled: the references and the models.
  Run("INSERT INTO refs (num, body) VALUES (1, 'x')");
  Run("INSERT INTO estimators (model_type) VALUES ('linear')");
  ASSERT_NE(before, Rows());

  RecordPending();
  // Of the 14 journal rows of entry 1, one is for cursors, so the update of every cursors row on
  // the line above left one row image.
  EXPECT_EQ("14,1",
            QueryText("SELECT count(*) || ',' || sum(table_name = 'cursors') FROM journal_rows"
                      " WHERE entry = 1"));
  TakeBackPending();
  EXPECT_EQ(before, Rows());
  // The restores fire the search triggers like any other write, so the index must agree with the
  // tables again.
  EXPECT_EQ(0, search::CountStaleRows(tx()).value());
}

TEST_F(JournalStore, ADeletedRowComesBackWithEveryValueAsItWas) {
  // Texts with quotes, a backslash, control characters, a byte that is not
  // UTF-8 and digits; reals that need every digit; the unset time; NULL.
  Run("INSERT INTO tree (rowid, id, parent_id, title, tag, message, logged, prio, estimate,"
      " time_opened, alias) VALUES (77, 'x', NULL, 'say \"hi\" \\ it''s', char(1, 10, 9),"
      " CAST(x'41ff42' AS TEXT), 0.1, 1e300, -2.5, -62135596800, '007')");
  const std::string quoted =
      "SELECT quote(rowid) || quote(id) || quote(parent_id) || quote(title) || quote(tag) ||"
      " quote(message) || quote(logged) || quote(prio) || quote(estimate) || quote(time_opened) ||"
      " quote(flags) || quote(alias) FROM tree WHERE rowid = 77";
  const std::string before = QueryText(quoted);
  StartRecording(tx());
  Run("DELETE FROM tree WHERE rowid = 77");
  ASSERT_EQ("", QueryText(quoted));
  RecordPending();
  TakeBackPending();
  EXPECT_EQ(before, QueryText(quoted));
  // quote() alone could hide a change of type or precision: this checks that the reals compare
  // equal exactly, that '007' stayed text rather than becoming 7, and that the 0xFF byte survived.
  EXPECT_EQ("1", QueryText("SELECT logged = 0.1 AND prio = 1e300 AND typeof(alias) = 'text' AND"
                           " hex(message) = '41FF42' FROM tree WHERE rowid = 77"));
}

TEST_F(JournalStore, AnUpdateThatChangesNoValueIsNotRecorded) {
  const std::string a = AddItem(you_id(), "Alpha");
  StartRecording(tx());
  // Both statements assign every column its own value, so no value changes and nothing may be
  // captured.
  Run("UPDATE tree SET title = title, logged = logged WHERE id = '" + a + "'");
  Run("UPDATE cursors SET cursor = cursor");
  EXPECT_TRUE(TakeChanges(tx()).value().empty());
  Run("UPDATE tree SET title = 'Other' WHERE id = '" + a + "'");
  EXPECT_EQ(1u, TakeChanges(tx()).value().size());
}

TEST_F(JournalStore, TheChangesOfAFailedStatementOrARolledBackSavepointAreForgotten) {
  StartRecording(tx());
  {
    // A nested write transaction acts as a savepoint; it ends with the block without a commit, and
    // its insert is rolled back as the test's name states.
    auto savepoint = dbutils::WriteTx::Begin(db());
    ASSERT_TRUE(savepoint);
    Run("INSERT INTO descs (id, desc) VALUES ('gone', 'with the savepoint')");
  }
  // The first row is written, then the second fails and SQLite takes both back.
  EXPECT_FALSE(dbutils::Exec(tx(), "INSERT INTO descs (id, desc) VALUES ('x', '1'), ('x', '2')"));
  EXPECT_EQ("0", QueryText("SELECT count(*) FROM descs"));
  Run("INSERT INTO descs (id, desc) VALUES ('kept', 'text')");
  auto changes = TakeChanges(tx());
  ASSERT_TRUE(changes);
  ASSERT_EQ(1u, changes->size());
  // The one captured change is the kept row, identified by its rowid.
  EXPECT_EQ(QueryInt("SELECT rowid FROM descs WHERE id = 'kept'"), (*changes)[0].RowId);
}

TEST_F(JournalStore, ARowOfAnotherWidthThanTheWhitelistsFailsTheRecording) {
  // With the extra column descs declares three columns while its whitelist names two.
  Run("ALTER TABLE descs ADD COLUMN extra TEXT");
  StartRecording(tx());
  Run("INSERT INTO descs (id, desc) VALUES ('a', 'b')");
  auto changes = TakeChanges(tx());
  ASSERT_FALSE(changes);
  EXPECT_EQ("table descs has 3 columns, not 2", changes.error().text);
}

TEST_F(JournalStore, RestoreTakesTableAndColumnNamesFromTheWhitelistOnly) {
  const std::string before = Rows();
  // "TREE" is refused because the table lookup compares names exactly, case included.
  for (const char* table : {"refs", "sqlite_schema", "tree; DROP TABLE tree", "TREE"}) {
    SCOPED_TRACE(table);
    auto refused = Restore(tx(), {1, table, std::string(kInsert), 1, 1, ""});
    ASSERT_FALSE(refused);
    EXPECT_EQ(std::string("the journal names no journaled table ") + table, refused.error().text);
  }
  auto unknown = Restore(tx(), {1, "tree", "drop", 1, 1, ""});
  ASSERT_FALSE(unknown);
  EXPECT_EQ("the journal names no change drop", unknown.error().text);
  EXPECT_EQ(before, Rows());

  // An image's keys outside the table's columns are never read; its values
  // are bound, whatever they hold.
  auto restored = Restore(
      tx(), {1, "descs", std::string(kDelete), 77, 77,
             R"({"id": "x", "desc": "'); DROP TABLE descs; --", "rowid": 5, "evil": "1"})"});
  ASSERT_TRUE(restored) << restored.error().text;
  // The desc text comes back as stored, its quote doubled only by quote(), so the bound value was
  // never run as SQL.
  EXPECT_EQ("77:'x''''); DROP TABLE descs; --'",
            QueryText("SELECT rowid || ':' || quote(id) || quote(desc) FROM descs"));
}

TEST_F(JournalStore, ARestoreNeverTouchesAnotherRowThatNowHasTheRowid) {
  // As after a VACUUM, which may number an item table's rows anew: the
  // journal's rowid 10 now holds "b", and "a" lives under rowid 11.
  Run("INSERT INTO tree (rowid, id, title) VALUES (10, 'b', 'B'), (11, 'a', 'A')");
  const std::string before = Rows();
  // Key "a" still exists under rowid 11, so undoing the insert at rowid 10 is refused rather than
  // deleting "b".
  auto inserted = Restore(tx(), {1, "tree", std::string(kInsert), 10, 10, R"({"id": "a"})"});
  ASSERT_FALSE(inserted);
  EXPECT_EQ("row 10 of tree is no longer under its rowid", inserted.error().text);
  auto updated =
      Restore(tx(), {1, "tree", std::string(kUpdate), 10, 10, R"({"id": "a", "title": "Old A"})"});
  ASSERT_TRUE(updated) << updated.error().text;
  // The update's key check matches no row at rowid 10, so nothing changes and zero rows are
  // reported without an error.
  EXPECT_EQ(0, *updated);
  EXPECT_EQ(before, Rows());
  // A row gone with another is no error.
  auto gone = Restore(tx(), {1, "tree", std::string(kInsert), 12, 12, R"({"id": "c"})"});
  ASSERT_TRUE(gone);
  EXPECT_EQ(0, *gone);
}

TEST_F(JournalStore, FindDamageCountsEachKindOfDamage) {
  EXPECT_FALSE(FindDamage(tx()).value().Any());
  // Only entry 1 exists, so journal rows of entry 2 and the link naming entry 3 have no entry.
  ASSERT_TRUE(AddEntry(tx(), {1, Now(), "add", 3}));
  Run("INSERT INTO journal_rows (entry, table_name, op, row_id, image) VALUES"
      " (1, 'tree', 'insert', 1, NULL),"
      " (1, 'descs', 'delete', 2, '{\"id\": \"x\", \"desc\": \"y\"}'),"
      " (1, 'refs', 'delete', 3, '{}'),"
      " (1, 'tree', 'rename', 4, NULL),"
      " (1, 'descs', 'update', 5, '{\"id\": \"x\"}'),"
      " (1, 'cursors', 'delete', 6, 'not json'),"
      " (1, 'intervals', 'insert', 'seven', NULL),"
      " (2, 'tree', 'insert', 8, NULL)");
  Run("INSERT INTO journal_undid (entry, undid) VALUES (1, 1), (3, 1)");
  auto damage = FindDamage(tx());
  ASSERT_TRUE(damage) << damage.error().text;
  // The refs row, whose table is not journaled.
  EXPECT_EQ(1, damage->UnknownTables);
  // The "rename" row, which names no kind of change.
  EXPECT_EQ(1, damage->UnknownChanges);
  // No key, a missing column, no JSON, a rowid that is no number, no key.
  EXPECT_EQ(5, damage->BadImages);
  EXPECT_EQ(1, damage->RowsWithoutEntry);
  EXPECT_EQ(1, damage->LinksWithoutEntry);
}

}  // namespace
}  // namespace vintu::store::journal
