// End-to-end: the change journal, `undo` and `history`.
#include <atomic>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testutil/run_vintu.h"
#include "testutil/scoped_temp_dir.h"

namespace vintu {
namespace {

using testutil::RunResult;
using testutil::Scratch;
using testutil::WriteFile;

// Every row of every data table, rowids included, one table per line group.
std::string Dump(const Scratch& s) {
  // Each data table with its columns. The journal tables are left out, so Dump compares item data
  // without the journal rows that each command adds.
  const std::vector<std::pair<std::string, std::string>> tables = {
      {"tree",
       "id, parent_id, numeric_id, alias, title, status, logged, prio, difficulty, estimate, "
       "category, tag, message, flags, time_opened, time_closed, created_at, updated_at"},
      {"address_space",
       "id, parent_id, tln_id, numeric_id, object_type, object_id, alias, special, created_at, "
       "updated_at"},
      {"descs", "id, desc"},
      {"intervals", "id, opening_interval, closing_interval"},
      {"cursors", "type, cursor"},
      {"refs", "num, body, created_at, updated_at"},
      {"estimators", "model_type, param_1, param_2, param_3, created_at"},
  };
  std::string out;
  for (const auto& [table, columns] : tables) {
    std::string row = "quote(rowid)";
    // Splits the list at ", ". For "id, desc" it takes "id" (positions 0 to 2) and restarts at 4.
    // There find returns npos, so end becomes the size 8, it takes "desc", and start becomes 10,
    // which ends the loop.
    for (size_t start = 0; start < columns.size();) {
      size_t end = std::min(columns.find(", ", start), columns.size());
      // quote() renders NULL, text and numbers differently, so a change of type, or NULL replaced
      // by an empty string, shows up in the comparison.
      row += " || ',' || quote(" + columns.substr(start, end - start) + ")";
      start = end + 2;
    }
    // group_concat with char(10) puts one row on each line, ordered by rowid so that two dumps of
    // the same data are equal.
    out += table + ":\n" +
           s.Query("SELECT group_concat(r, char(10)) FROM (SELECT " + row + " AS r FROM " + table +
                   " ORDER BY rowid)") +
           "\n";
  }
  return out;
}

// Items over three levels, with a description, running timers and a queue
// entry; the cursor on //you/a/b.
void MakeItems(const Scratch& s) {
  // The description files are written into the scratch directory before --desc refers to them.
  WriteFile(s.File("desc.md"), "# Plan\nFirst words.\n");
  WriteFile(s.File("other.md"), "Other words.\n");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"add", "-t", "Alpha", "-a", "a", "-p", "2", "-e", "1h", "--desc=desc.md"},
           {"add", "-t", "Beta", "-a", "b", "a"},
           {"add", "-t", "Gamma", "-a", "c", "a/b"},
           {"add", "-t", "Delta", "-a", "d"},
           {"q", "d"},
           {"go", "a/b"}}) {
    // ASSERT here returns from MakeItems only; the test goes on with the failure recorded.
    ASSERT_EQ(0, s.Run(args).status) << args[0];
  }
}

TEST(E2EUndo, EveryWritingCommandIsTakenBackExactlyAndASecondUndoRedoesIt) {
  Scratch s;
  MakeItems(s);
  // Each command must change Dump's output. The bare del acts on the cursor that MakeItems left on
  // //you/a/b.
  const std::vector<std::vector<std::string>> commands = {
      {"add", "-t", "New", "-a", "n", "--desc=desc.md"},
      {"add", "-t", "Child", "//you/d", "--open-interval=false"},
      {"update", "//you/a", "-t", "Renamed"},
      {"update", "//you/a", "-s", "Done"},
      {"update", "//you/a", "-p", "5"},
      {"update", "//you/a", "-d", "4"},
      {"update", "//you/a", "-e", "2h"},
      {"update", "//you/a", "-a", "alpha"},
      {"update", "//you/a", "--tag", "ops"},
      {"update", "//you/a", "-c", "Research"},
      {"update", "//you/a", "-l", "30m"},
      {"update", "//you/a", "--desc=other.md"},
      {"update", "//you/d", "--desc=other.md"},
      {"update", "//you/a", "-]"},
      {"update", "//you/d", "-["},
      {"del", "//you/a/b"},
      {"del", "-R", "//you/a"},
      {"del"},
      {"cp", "-R", "//you/a", "//you/d"},
      {"cp", "//you/a", "//you/d"},
      {"mv", "//you/a/b", "//you/d"},
      {"clear", "//you/a"},
      {"agg", "//you/a"},
      {"q", "//you/a"},
      {"dq", "d"},
  };
  for (const std::vector<std::string>& args : commands) {
    std::string line;
    // Joins the arguments with spaces so the command is named in failure output.
    for (const std::string& a : args) line += (line.empty() ? "" : " ") + a;
    SCOPED_TRACE(line);
    const std::string before = Dump(s);
    RunResult run = s.Run(args);
    ASSERT_EQ(0, run.status) << run.out << run.err;
    const std::string after = Dump(s);
    // A command that changed nothing would let the undo checks below pass without testing
    // anything.
    ASSERT_NE(before, after);

    RunResult undo = s.Run({"undo"});
    EXPECT_EQ(0, undo.status) << undo.out << undo.err;
    // rfind(prefix, 0) returns 0 exactly when the output starts with the prefix.
    EXPECT_EQ(0u, undo.out.rfind("Undid: " + args[0], 0)) << undo.out;
    EXPECT_EQ(before, Dump(s));
    RunResult redo = s.Run({"undo"});
    EXPECT_EQ(0, redo.status) << redo.out << redo.err;
    // The undo is journaled too, so undoing it replays the command's change and reports "undo (".
    EXPECT_EQ(0u, redo.out.rfind("Undid: undo (", 0)) << redo.out;
    EXPECT_EQ(after, Dump(s));
    // A third undo takes the redo back: the next command starts from `before`.
    ASSERT_EQ(0, s.Run({"undo"}).status);
    // ASSERT ends the loop if the state has drifted, because each later command assumes it starts
    // from before.
    ASSERT_EQ(before, Dump(s));
  }
  auto check = s.Run({"check"});
  // After every round of undo and redo, check finds the database consistent.
  EXPECT_EQ("ok\n", check.out);
}

TEST(E2EUndo, UndoOfSeveralEntriesIsOneChangeAndPutsTheCursorOnAnAddressThatExists) {
  Scratch s;
  // start is the scratch's initial state, which taking back both adds must restore exactly.
  const std::string start = Dump(s);
  ASSERT_EQ(0, s.Run({"add", "-t", "Top", "-a", "top"}).status);
  ASSERT_EQ(0, s.Run({"go", "top"}).status);
  ASSERT_EQ(0, s.Run({"add", "-t", "Inner", "-a", "inner"}).status);
  ASSERT_EQ(0, s.Run({"go", "inner"}).status);
  const std::string after = Dump(s);

  auto undo = s.Run({"undo", "5"});  // two entries: moving the cursor alone is none
  EXPECT_EQ(0, undo.status);
  // Matches a parenthesised timestamp at the end of a line. It is replaced by (T) so the
  // comparison does not depend on the clock.
  std::regex time(R"(\(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\)\n)");
  // The entries are taken back newest first.
  EXPECT_EQ("Undid: add -t Inner -a inner (T)\nUndid: add -t Top -a top (T)\n",
            std::regex_replace(undo.out, time, "(T)\n"));
  // The cursor stood on an item that is gone: it moved to the nearest address
  // left.
  EXPECT_EQ("vintu://you\n", s.Run({"pwd"}).out);
  EXPECT_EQ(start, Dump(s));
  EXPECT_EQ("ok\n", s.Run({"check"}).out);

  // Undoing the undo brings both back, the cursor too.
  auto redo = s.Run({"undo"});
  EXPECT_EQ(0, redo.status);
  // The redo is one entry naming the whole "undo 5", so it restores both adds in one step.
  EXPECT_EQ("Undid: undo 5 (T)\n", std::regex_replace(redo.out, time, "(T)\n"));
  EXPECT_EQ(after, Dump(s));
  EXPECT_EQ("vintu://you/top/inner\n", s.Run({"pwd"}).out);
}

TEST(E2EUndo, NothingToUndoIsStatusOne) {
  Scratch s;
  auto run = s.Run({"undo"});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("Nothing to undo\n", run.out);
  // Zero, a negative count and a non-number all get the same message and status 1.
  for (const char* bad : {"0", "-2", "x"}) {
    auto refused = s.Run({"undo", bad});
    EXPECT_EQ(1, refused.status);
    EXPECT_EQ("Give the number of changes to take back: a whole number, 1 or more.\n", refused.out);
  }
}

TEST(E2EUndo, HistoryListsTheNewestEntriesAndMarksTheUndoneOnes) {
  Scratch s;
  EXPECT_EQ("No changes recorded.\n", s.Run({"history"}).out);
  ASSERT_EQ(0, s.Run({"add", "-t", "It's mine", "-a", "m", "--open-interval=false"}).status);
  ASSERT_EQ(0, s.Run({"update", "m", "-p", "3"}).status);
  ASSERT_EQ(0, s.Run({"update", "m", "-t", "Mine"}).status);
  // Takes back entries 3 and 2, the title and priority updates.
  ASSERT_EQ(0, s.Run({"undo", "2"}).status);

  auto history = s.Run({"history"});
  EXPECT_EQ(0, history.status);
  std::regex time(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
  // History is listed newest first. Undone entries are marked, the undo lists the entry numbers it
  // took back, and the title with an apostrophe appears shell-quoted.
  EXPECT_EQ(
      "  4  T  undo 2  (2 rows, undid 3, 2)\n"
      "  3  T  update m -t Mine  (1 row, undone)\n"
      "  2  T  update m -p 3  (1 row, undone)\n"
      "  1  T  add -t 'It'\\''s mine' -a m --open-interval=false  (2 rows)\n",
      std::regex_replace(history.out, time, "T"));
  // history 1 shows only the newest entry.
  EXPECT_EQ("  4  T  undo 2  (2 rows, undid 3, 2)\n",
            std::regex_replace(s.Run({"history", "1"}).out, time, "T"));
}

TEST(E2EUndo, TheJournalKeepsTheNewestEntriesUpToItsLimit) {
  Scratch s;
  // The limit of 3 applies to every run in this test.
  WriteFile(s.File("config.toml"), "journal_entries = 3\n");
  for (int i = 1; i <= 5; ++i) {
    ASSERT_EQ(0, s.Run({"add", "-t", "Item " + std::to_string(i)}).status);
  }
  // After five adds only entries 3, 4 and 5 remain, and the journal rows of the dropped entries
  // are gone too.
  EXPECT_EQ("3,5,3", s.Query("SELECT count(*) || ',' || max(number) || ',' || min(number)"
                             " FROM journal_entries"));
  EXPECT_EQ("3", s.Query("SELECT min(entry) FROM journal_rows"));
  // Asking for 5 takes back only the three kept entries, one output line each, so Item 1 and Item
  // 2 stay.
  auto undo = s.Run({"undo", "5"});
  EXPECT_EQ(0, undo.status);
  EXPECT_EQ(3u, std::count(undo.out.begin(), undo.out.end(), '\n')) << undo.out;
  EXPECT_EQ("Item 1,Item 2", s.Query("SELECT group_concat(title) FROM (SELECT "
                                     "title FROM tree WHERE title LIKE 'Item %' ORDER BY title)"));
  // The undo is an entry too: the oldest one left goes.
  EXPECT_EQ("4,6", s.Query("SELECT min(number) || ',' || max(number) FROM journal_entries"));
}

TEST(E2EUndo, JournalEntriesZeroRecordsNothingAndForgetsTheJournal) {
  Scratch s;
  ASSERT_EQ(0, s.Run({"add", "-t", "Recorded"}).status);
  // One add makes one journal entry.
  EXPECT_EQ("1", s.Query("SELECT count(*) FROM journal_entries"));
  WriteFile(s.File("config.toml"), "journal_entries = 0\n");
  ASSERT_EQ(0, s.Run({"add", "-t", "Not recorded"}).status);
  // With the journal off, later runs record nothing, and what was recorded before is cleared as
  // well, so all three journal tables end up empty.
  ASSERT_EQ(0, s.Run({"update", "4", "-t", "Renamed"}).status);
  EXPECT_EQ("0", s.Query("SELECT (SELECT count(*) FROM journal_entries) + (SELECT "
                         "count(*) FROM journal_rows) + (SELECT count(*) FROM journal_undid)"));
  auto undo = s.Run({"undo"});
  EXPECT_EQ(1, undo.status);
  // The refusal names the config setting that turned recording off, and exits with status 1.
  EXPECT_EQ("Nothing to undo: the journal is off (journal_entries = 0 in config.toml).\n",
            undo.out);
}

TEST(E2EUndo, AChangeTheFileNoLongerMatchesIsRefusedAndNothingChanges) {
  Scratch s;
  ASSERT_EQ(0, s.Run({"add", "-t", "Kept", "-a", "k"}).status);
  ASSERT_EQ(0, s.Run({"update", "k", "-t", "Renamed"}).status);
  // Changed behind vintu's back: the item row the update changed is gone.
  ASSERT_EQ("", s.Exec("DELETE FROM tree WHERE alias = 'k'"));
  // s.Exec deleted the row directly in the file, outside any vintu command, so the journal has no
  // entry for that change. The snapshot is taken after the deletion.
  const std::string before = Dump(s);
  auto undo = s.Run({"undo"});
  EXPECT_EQ(1, undo.status);
  // The undo compares rows before writing. The mismatch is reported with the entry number, and the
  // unchanged dump below shows nothing was written.
  EXPECT_EQ(0u, undo.out.rfind("Could not undo: entry 2 no longer matches the database: row ", 0))
      << undo.out;
  EXPECT_EQ(before, Dump(s));
}

TEST(E2EUndo, CheckFindsADamagedJournalAndRepairDropsItWithoutTouchingTheItems) {
  Scratch s;
  MakeItems(s);
  // Three kinds of damage are made: a journal row naming a system table, update images cut short
  // so they no longer parse, and a row tied to entry 99, which does not exist.
  ASSERT_EQ("", s.Exec("UPDATE journal_rows SET table_name = 'sqlite_schema' WHERE seq = 1"));
  ASSERT_EQ("", s.Exec("UPDATE journal_rows SET image = '{\"id\": ' WHERE op = 'update'"));
  ASSERT_EQ("", s.Exec("INSERT INTO journal_rows (entry, table_name, op, row_id)"
                       " VALUES (99, 'tree', 'remove', 1)"));
  const std::string before = Dump(s);

  auto check = s.Run({"check"});
  EXPECT_EQ(1, check.status);
  for (const char* line :
       {"journal: 1 row names a table that is not journaled\n",
        "journal: 1 row names no known change\n", "journal: 4 rows hold no restorable image\n",
        "journal: 1 row belongs to no entry\n"}) {
    // check reports each kind of damage on its own line with a count.
    EXPECT_NE(std::string::npos, check.out.find(line)) << line << check.out;
  }
  auto repair = s.Run({"check", "--repair"});
  EXPECT_EQ(0, repair.status) << repair.out << repair.err;
  // Repair drops the journal as a whole. Its 5 entries are the four adds and the q from MakeItems,
  // since go records none.
  EXPECT_EQ(
      "repaired: dropped the damaged change journal (5 entries); the items are unchanged\nok\n",
      repair.out);
  // The items are exactly as they were before the repair.
  EXPECT_EQ(before, Dump(s));
  EXPECT_EQ("Nothing to undo\n", s.Run({"undo"}).out);
  // Recording goes on as before.
  ASSERT_EQ(0, s.Run({"update", "//you/a", "-t", "After"}).status);
  EXPECT_EQ(0, s.Run({"undo"}).status);
  // The new update is recorded in the fresh journal and then undone, which returns the items to
  // before.
  EXPECT_EQ(before, Dump(s));
}

TEST(E2EUndo, ADamagedJournalFailsEveryWriteAndLeavesTheFileUnchanged) {
  Scratch s;
  ASSERT_EQ(0, s.Run({"add", "-t", "Kept", "-a", "k"}).status);
  // The root page of the journal's rows overwritten with garbage.
  int64_t page =
      std::stoll(s.Query("SELECT rootpage FROM sqlite_schema WHERE name = 'journal_rows'"));
  // rootpage is the 1-based page number of journal_rows, so that page's bytes start at (page − 1)
  // × page_size.
  int64_t size = std::stoll(s.Query("PRAGMA page_size"));
  std::string bytes = testutil::ReadFile(s.File("database.db"));
  // The file must contain the whole page before any byte in it is overwritten.
  ASSERT_GE(static_cast<int64_t>(bytes.size()), page * size);
  // Overwrites the first 64 bytes of that page, which SQLite then reports as a malformed disk
  // image.
  for (int64_t i = 0; i < 64; ++i) bytes[(page - 1) * size + i] = '\xff';
  WriteFile(s.File("database.db"), bytes);

  // Writes that would not touch the journal are refused as well.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"add", "-t", "New"}, {"go", "k"}, {"update", "k", "-t", "Renamed"}, {"undo"}}) {
    // go only moves the cursor and records no journal entry, yet it is refused like the others.
    SCOPED_TRACE(args[0]);
    auto run = s.Run(args);
    EXPECT_EQ(1, run.status) << run.out;
    EXPECT_NE(std::string::npos,
              (run.out + run.err).find("database.db: database disk image is malformed"))
        << run.out << run.err;
  }
  // Every refused write left the file exactly as it was written.
  EXPECT_EQ(bytes, testutil::ReadFile(s.File("database.db")));  // byte for byte
  EXPECT_EQ("vintu://you\n", s.Run({"pwd"}).out);            // reading the items goes on
}

// A run either succeeds, or fails with status 1 and a message that ends its line.
bool EndedClearly(const RunResult& run) {
  // Status 0 counts as clear, whatever was printed.
  if (run.status == 0) return true;
  // Any other status, a failure with no message, or a message without a final newline counts as
  // unclear.
  return run.status == 1 && !run.out.empty() && run.out.back() == '\n';
}

TEST(E2EUndo, AWriterAndAnUndoerAtOnceLeaveAConsistentTree) {
  Scratch s;
  ASSERT_EQ(0, s.Run({"add", "-t", "Base", "-a", "base"}).status);
  // Absolute addresses, and only "you" as a parent to add under: a command
  // whose address the undoer takes away fails with its message.
  const std::vector<std::vector<std::string>> writer = {
      {"add", "-t", "W", "-a", "w", "//you", "--open-interval=false"},
      {"cp", "-R", "//you/base", "//you/w"},
      {"mv", "//you/w", "//you/base"},
      {"del", "-R", "//you/base/w"},
  };
  const std::vector<std::vector<std::string>> undoer = {{"undo"}, {"undo", "2"}};
  // Atomic, because both threads increment it.
  std::atomic<int> unclear{0};
  // Both threads run commands against the same scratch database at once, each command as its own
  // process, so the runs overlap on one file.
  auto run = [&](const std::vector<std::vector<std::string>>& stream, int rounds) {
    for (int i = 0; i < rounds; ++i) {
      for (const auto& args : stream) {
        RunResult r = s.Run(args);
        if (!EndedClearly(r)) {
          ADD_FAILURE() << args[0] << ": status " << r.status << " out " << r.out << " err "
                        << r.err;
          ++unclear;
        }
      }
    }
  };
  // Four rounds of the writer run against six rounds of the undoer.
  std::thread writing(run, writer, 4);
  std::thread undoing(run, undoer, 6);
  writing.join();
  undoing.join();
  EXPECT_EQ(0, unclear);
  auto check = s.Run({"check"});
  // Whatever the interleaving was, check must find the database consistent.
  EXPECT_EQ("ok\n", check.out);
  EXPECT_EQ(0, check.status);
}

}  // namespace
}  // namespace vintu
