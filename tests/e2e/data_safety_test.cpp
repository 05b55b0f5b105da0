// End-to-end: concurrent structural commands, schema versions, damaged and
// corrupt files, and `check`.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testutil/run_vintu.h"
#include "testutil/sanitized.h"
#include "testutil/scoped_temp_dir.h"

namespace vintu {
namespace {

using testutil::ReadFile;
using testutil::RunResult;
using testutil::Scratch;
using testutil::WriteFile;

// A run either succeeds, or fails with status 1 and a message that ends its line.
bool SucceededOrSaidWhy(const RunResult& run) {
  // Status 0 counts as success whatever was printed; the output is not looked at in that case.
  if (run.status == 0) return true;
  // Any other status, or status 1 with empty output or output not ending in a newline, counts as
  // unclear. For example, status 1 with out "busy" is unclear, while "busy\n" passes.
  return run.status == 1 && !run.out.empty() && run.out.back() == '\n';
}

// Runs each list of command lines in its own thread, `rounds` times over.
// Returns the number of runs that neither succeeded nor failed clearly.
int RaceRounds(const Scratch& s, const std::vector<std::vector<std::vector<std::string>>>& streams,
               int rounds) {
  // Atomic because every thread may increment it at the same time.
  std::atomic<int> unclear{0};
  std::vector<std::thread> threads;
  for (const auto& stream : streams) {
    // The lambda captures the scratch directory, its stream and the counter by reference. They
    // outlive the thread because every thread is joined before RaceRounds returns.
    threads.emplace_back([&s, &stream, &unclear, rounds] {
      for (int i = 0; i < rounds; ++i) {
        // Within one round a stream runs its command lines in the listed order, while separate
        // streams interleave freely with each other.
        for (const auto& args : stream) {
          RunResult run = s.Run(args);
          if (!SucceededOrSaidWhy(run)) {
            // ADD_FAILURE records a nonfatal failure from a worker thread, so the remaining runs
            // still go ahead. Printing args[0] and args[1] relies on every command line passed
            // here having at least two words.
            ADD_FAILURE() << args[0] << " " << args[1] << ": status " << run.status << " out "
                          << run.out << " err " << run.err;
            ++unclear;
          }
        }
      }
    });
  }
  // Joining before reading the counter makes every increment visible and ends all use of the
  // captured references.
  for (auto& t : threads) t.join();
  return unclear;
}

// Two streams each move one top-level item under the other and back out. If both crossing moves
// landed, a and b would be each other's ancestors.
TEST(E2EDataSafety, CrossingMovesNeverMakeACycle) {
  Scratch s;
  ASSERT_EQ(0, s.Run({"add", "-t", "A", "-a", "a"}).status);
  ASSERT_EQ(0, s.Run({"add", "-t", "B", "-a", "b"}).status);
  // A1 sits under a, so each move carries a subtree and not a single address.
  ASSERT_EQ(0, s.Run({"add", "-t", "A1", "a"}).status);
  // Every run must either succeed or fail with a message. Afterwards the data must still pass
  // check and stay reachable.
  EXPECT_EQ(0, RaceRounds(s,
                          {{{"mv", "//you/a", "//you/b"}, {"mv", "//you/b/a", "//you"}},
                           {{"mv", "//you/b", "//you/a"}, {"mv", "//you/a/b", "//you"}}},
                          testutil::StressRounds(40)));
  // After the race, check must print only ok and exit 0.
  auto check = s.Run({"check"});
  EXPECT_EQ("ok\n", check.out);
  EXPECT_EQ(0, check.status);
  // Every address is still reachable from a top-level namespace.
  EXPECT_EQ(s.Query("SELECT count(*) FROM address_space"),
            s.Query("WITH RECURSIVE r(id) AS (SELECT id FROM address_space WHERE parent_id = '' "
                    "UNION SELECT a.id FROM address_space a JOIN r ON a.parent_id = r.id) "
                    "SELECT count(*) FROM r"));
}

// Copies and recursive deletes race over the same subtrees, then check must find nothing wrong.
TEST(E2EDataSafety, OverlappingCopiesAndDeletesLeaveNoOrphans) {
  Scratch s;
  ASSERT_EQ(0, s.Run({"add", "-t", "S", "-a", "s"}).status);
  ASSERT_EQ(0, s.Run({"add", "-t", "S1", "-a", "s1", "s"}).status);
  // S2 gets no alias and sits two levels down, under s/s1, so each copy of s is a three-level
  // subtree.
  ASSERT_EQ(0, s.Run({"add", "-t", "S2", "s/s1"}).status);
  ASSERT_EQ(0, s.Run({"add", "-t", "T", "-a", "t"}).status);
  ASSERT_EQ(0, s.Run({"add", "-t", "U", "-a", "u"}).status);
  // Copies read subtrees that deletes are taking apart, and write where
  // deletes remove. The copies flow one way (s into t, t into u), so a
  // delete that misses leaves a bounded remainder: crossing copies (t back
  // into s) would compound every miss into a tree that doubles each round.
  EXPECT_EQ(0, RaceRounds(s,
                          {{{"cp", "-R", "//you/s", "//you/t"}, {"cp", "-R", "//you/t", "//you/u"}},
                           {{"del", "-R", "//you/t/s"}, {"del", "-R", "//you/u/t"}}},
                          testutil::StressRounds(25)));
  // Any address left without a parent by a delete racing a copy would make check report something
  // other than ok.
  auto check = s.Run({"check"});
  EXPECT_EQ("ok\n", check.out);
  EXPECT_EQ(0, check.status);
}

// The rows of every data table, whatever the schema version, with each
// item's description beside it.
std::string DataRows(const Scratch& s, bool descs_apart) {
  // Chooses where descriptions are read from: a separate descs table looked up by item id, or the
  // tree table's own desc column. In the second case NULLIF turns '' into NULL, so an item without
  // a description dumps the same way under both layouts.
  const std::string desc = descs_apart
                               ? "(SELECT desc FROM descs d WHERE d.id = t.id)"
                               : "NULLIF(t.desc, '')";
  std::string out;
  // Each query folds one table into a single text with quote() around every column, so NULL, text
  // and numbers print differently. The tree rows are ordered by id and the address rows by
  // numeric_id, so their dumps do not depend on storage order.
  for (const std::string& sql : std::vector<std::string>{
           "SELECT group_concat(row, char(10)) FROM (SELECT quote(t.id) || quote(t.parent_id) ||"
           " quote(t.title) || quote(t.status) || quote(t.logged) || quote(t.estimate) ||"
           " quote(t.flags) || quote(" + desc + ") AS row FROM tree t ORDER BY t.id)",
           "SELECT group_concat(row, char(10)) FROM (SELECT quote(id) || quote(parent_id) ||"
           " quote(numeric_id) || quote(alias) || quote(object_id) AS row FROM address_space"
           " ORDER BY numeric_id)",
           "SELECT group_concat(quote(type) || quote(cursor), char(10)) FROM cursors",
           "SELECT group_concat(quote(id) || quote(opening_interval), char(10)) FROM intervals",
           "SELECT group_concat(quote(num) || quote(body), char(10)) FROM refs",
           "SELECT group_concat(quote(model_type) || quote(param_1), char(10)) FROM estimators"}) {
    // A newline after each query's text keeps one table's rows from running into the next.
    out += s.Query(sql) + "\n";
  }
  return out;
}

TEST(E2EDataSafety, OlderDatabasesAreUpgradedInPlaceWithTheirDataUnchanged) {
  // Every case starts from the same version-1 file, which is loaded below through ReplaceDatabase.
  const std::string version1 = ReadFile(std::string(VINTU_SOURCE_DIR) + "/tests/e2e/version1.sql");
  // A file of version 3 or 2 is made from the version-1 file upgraded by
  // this vintu, taking away what the later versions added.
  const std::vector<std::string> to_version3 = {
      "DROP TABLE journal_entries", "DROP TABLE journal_rows", "DROP TABLE journal_undid",
      "PRAGMA user_version = 3"};
  std::vector<std::string> to_version2 = to_version3;
  for (const char* sql :
       {"DROP TABLE search", "DROP VIEW search_rows", "DROP TRIGGER search_tree_insert",
        "DROP TRIGGER search_tree_update", "DROP TRIGGER search_tree_delete",
        "DROP TRIGGER search_address_insert", "DROP TRIGGER search_address_update",
        "DROP TRIGGER search_address_delete", "DROP TRIGGER search_desc_insert",
        "DROP TRIGGER search_desc_update", "DROP TRIGGER search_desc_delete",
        "PRAGMA user_version = 2"}) {
    to_version2.push_back(sql);
  }
  struct Case {
    const char* name;
    bool upgraded_first;  // run this vintu once before planting
    std::vector<std::string> plant;
  };
  // Each case starts from the version-1 file, optionally upgrades it once, then runs its plant
  // statements to take it back to an older shape.
  const Case cases[] = {
      {"version 1, as the previous release left it", false, {}},
      // As an older vintu left it: no recorded version and no lookup indexes.
      {"version 0", false, {"PRAGMA user_version = 0", "DROP INDEX address_space_parent_id"}},
      {"version 2: descriptions apart", true, to_version2},
      {"version 3: the search index", true, to_version3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    // ReplaceDatabase and Exec return an empty string when they succeed, which is what these
    // asserts require.
    ASSERT_EQ("", s.ReplaceDatabase(version1));
    if (c.upgraded_first) {
      // For versions 2 and 3 the file must first reach the current version, so that the planted
      // drops remove tables that exist.
      ASSERT_EQ(0, s.Run({"pwd"}).status);
    }
    for (const std::string& sql : c.plant) ASSERT_EQ("", s.Exec(sql)) << sql;
    // Version-2 and version-3 files keep descriptions apart, while version 0 and 1 keep them in
    // tree. The before-dump therefore follows the case, but the after-dump always reads the
    // separate table.
    const std::string before = DataRows(s, c.upgraded_first);

    // Any command opens the file and upgrades it first; pwd is used because its output is fixed.
    auto run = s.Run({"pwd"});
    EXPECT_EQ(0, run.status) << run.out << run.err;
    EXPECT_EQ("vintu://you/rel\n", run.out);
    // Each case ends at version 4 with the parent index present, including version 0, where the
    // index had been dropped.
    EXPECT_EQ("4", s.Query("PRAGMA user_version"));
    EXPECT_EQ("1", s.Query("SELECT count(*) FROM sqlite_schema WHERE name = "
                           "'address_space_parent_id'"));
    EXPECT_EQ(before, DataRows(s, true));
    EXPECT_EQ("ok\n", s.Run({"check"}).out);
    // The search index holds every item of the older file: a word of a
    // description written before the upgrade finds its item.
    EXPECT_EQ(s.Query("SELECT count(*) FROM tree"), s.Query("SELECT count(*) FROM search"));
    // A word from a description written before the upgrade must be found through the search index.
    auto found = s.Run({"find", "example"});
    EXPECT_EQ(0, found.status) << found.out;
    EXPECT_NE(std::string::npos, found.out.find("you/rel")) << found.out;
    // Empty arguments run the default view, whose output must include a link taken from an old
    // description.
    auto view = s.Run({});
    EXPECT_NE(std::string::npos, view.out.find("https://example.com/plan")) << view.out;
    // The journal starts empty; the first change is the first entry, and
    // taking it back leaves the upgraded data as it was.
    EXPECT_EQ("0", s.Query("SELECT count(*) FROM journal_entries"));
    // The snapshot is taken after the view because the view writes references. Update followed by
    // undo must then restore exactly this state.
    const std::string viewed = DataRows(s, true);  // the view saved its references
    ASSERT_EQ(0, s.Run({"update", "//you/rel", "-t", "Renamed"}).status);
    auto undo = s.Run({"undo"});
    EXPECT_EQ(0, undo.status) << undo.out;
    EXPECT_EQ(viewed, DataRows(s, true));
  }
}

TEST(E2EDataSafety, NewerOrDamagedDatabasesAreRefusedAndLeftUnchanged) {
  struct Case {
    const char* name;
    const char* plant;
    const char* message;
  };
  // Each case pairs the damage planted with the startup message it must produce. The last case
  // shows two missing tables named together in one message.
  const Case cases[] = {
      {"newer version", "PRAGMA user_version = 5",
       "database.db has schema version 5, which is newer than this vintu understands (4); the "
       "file was left unchanged"},
      {"missing table", "DROP TABLE cursors",
       "database.db is damaged: table cursors is missing; the file was left unchanged"},
      {"search index missing", "DROP TABLE search",
       "database.db is damaged: table search is missing; the file was left unchanged"},
      {"tables missing, no version",
       "PRAGMA user_version = 0; DROP TABLE tree; DROP TABLE intervals",
       "database.db is damaged: table tree, intervals is missing; the file was left unchanged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    ASSERT_EQ(0, s.Run({"add", "-t", "Kept"}).status);
    // Splits the plant text on "; " and runs each statement separately, so the last case becomes
    // three Exec calls. When no separator is left, find gives npos, substr takes the rest, and
    // rest is emptied to end the loop.
    for (std::string_view rest = c.plant; !rest.empty();) {
      size_t end = rest.find("; ");
      ASSERT_EQ("", s.Exec(std::string(rest.substr(0, end))));
      rest = end == std::string_view::npos ? "" : rest.substr(end + 2);
    }
    // The raw bytes are kept so the end of the case can prove that refusing the file wrote
    // nothing.
    const std::string before = ReadFile(s.File("database.db"));
    // The default view, a write and a repair must all be refused at startup with status 1 and the
    // same message.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{}, {"add", "-t", "New"}, {"check", "--repair"}}) {
      auto run = s.Run(args);
      EXPECT_EQ(1, run.status);
      EXPECT_NE(std::string::npos, run.err.find(std::string("FTL Could not init local DB: ") +
                                                c.message))
          << run.err;
    }
    EXPECT_EQ(before, ReadFile(s.File("database.db")));  // byte for byte
  }
}

TEST(E2EDataSafety, ACorruptPageFailsEveryCommandAndWritesNothing) {
  Scratch s;
  ASSERT_EQ(0, s.Run({"add", "-t", "Kept"}).status);
  // Overwrite the item table's root page with garbage.
  int64_t page = std::stoll(s.Query("SELECT rootpage FROM sqlite_schema WHERE name = 'tree'"));
  int64_t size = std::stoll(s.Query("PRAGMA page_size"));
  std::string bytes = ReadFile(s.File("database.db"));
  // The file must hold the whole page before any byte inside it is overwritten.
  ASSERT_GE(static_cast<int64_t>(bytes.size()), page * size);
  // Only the first 64 bytes of the page, where its header starts, are overwritten with 0xff.
  for (int64_t i = 0; i < 64; ++i) bytes[(page - 1) * size + i] = '\xff';
  WriteFile(s.File("database.db"), bytes);
  // The address table lies on other pages, so the test's own connection can still count it after
  // the damage.
  const std::string addresses = s.Query("SELECT count(*) FROM address_space");

  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"add", "-t", "New"}, {"q"}, {"update", "-t", "Renamed"}}) {
    auto run = s.Run(args);
    EXPECT_EQ(1, run.status) << run.out;
    // The message may come on stdout or stderr, so both are searched.
    EXPECT_NE(std::string::npos, (run.out + run.err).find("database.db: database disk image is "
                                                          "malformed"))
        << run.out << run.err;
  }
  // The address count is unchanged, so none of the refused commands wrote rows there.
  EXPECT_EQ(addresses, s.Query("SELECT count(*) FROM address_space"));
  auto check = s.Run({"check"});
  // check must fail too; its wording is not pinned here.
  EXPECT_EQ(1, check.status);
}

TEST(E2EDataSafety, CheckFindsAndRepairsCyclesOrphansAndADanglingCursor) {
  Scratch s;
  // Three top-level items a, b and d, plus a1 under a.
  for (const char* alias : {"a", "b", "d"}) {
    ASSERT_EQ(0, s.Run({"add", "-t", std::string("T") + alias, "-a", alias}).status);
  }
  ASSERT_EQ(0, s.Run({"add", "-t", "Ta1", "-a", "a1", "a"}).status);
  // These two updates make a's parent b and b's parent a. That leaves a, b and a1 unreachable,
  // matching the 3 addresses in the expected message.
  ASSERT_EQ("", s.Exec("UPDATE address_space SET parent_id = "
                       "(SELECT id FROM address_space WHERE alias = 'b') WHERE alias = 'a'"));
  ASSERT_EQ("", s.Exec("UPDATE address_space SET parent_id = "
                       "(SELECT id FROM address_space WHERE alias = 'a') WHERE alias = 'b'"));
  // d gets a parent id that matches no address, both in address_space and in tree.
  ASSERT_EQ("", s.Exec("UPDATE address_space SET parent_id = 'gone' WHERE alias = 'd'"));
  ASSERT_EQ("", s.Exec("UPDATE tree SET parent_id = 'gone' WHERE alias = 'd'"));
  // Every cursor row now names an address that does not exist.
  ASSERT_EQ("", s.Exec("UPDATE cursors SET cursor = 'nothing'"));

  auto check = s.Run({"check"});
  EXPECT_EQ(1, check.status);
  EXPECT_NE(std::string::npos,
            check.out.find("cycle: 4 \"a\", 5 \"b\" are each other's ancestors; 3 addresses "
                           "cannot be reached\n"))
      << check.out;
  EXPECT_NE(std::string::npos,
            check.out.find("orphan: 6 \"d\" names a parent that does not exist; 1 address cannot "
                           "be reached\n"))
      << check.out;
  EXPECT_NE(std::string::npos, check.out.find("cursor: \"user\" names no address (nothing)\n"));

  auto repair = s.Run({"check", "--repair"});
  EXPECT_EQ(0, repair.status) << repair.out;
  // Returning the cursor is the last repair line before the final ok.
  EXPECT_TRUE(repair.out.ends_with("repaired: returned the cursor \"user\" to you\nok\n"))
      << repair.out;
  EXPECT_EQ("ok\n", s.Run({"check"}).out);
  // The cursor is back at you after the repair.
  EXPECT_EQ("vintu://you\n", s.Run({"pwd"}).out);
  // Everything hangs under the new "Recovered" item below you.
  EXPECT_EQ("2", s.Query("SELECT count(*) FROM address_space WHERE parent_id = "
                         "(SELECT id FROM tree WHERE title = 'Recovered')"));
  auto view = s.Run({});
  // The view must show the new Recovered item and every original title, so no item was lost by the
  // repair.
  for (const char* title : {"Recovered", "Ta", "Tb", "Td", "Ta1"}) {
    EXPECT_NE(std::string::npos, view.out.find(title)) << view.out;
  }
}

// Makes the index `index` of the scratch database an empty leaf page: a
// well-formed index that finds nothing, as a damaged one may.
void EmptyIndex(const Scratch& s, const std::string& index) {
  // The index name is bound as parameter $1, not spliced into the SQL.
  int64_t page = std::stoll(s.Query("SELECT rootpage FROM sqlite_schema WHERE name = $1", {index}));
  int64_t size = std::stoll(s.Query("PRAGMA page_size"));
  std::string bytes = ReadFile(s.File("database.db"));
  ASSERT_GE(static_cast<int64_t>(bytes.size()), page * size);
  // The byte offset of the index's root page, worked out as in the corrupt-page test.
  const int64_t at = (page - 1) * size;
  // A leaf index page: no cells, its content area starting at the page's end.
  const char header[8] = {'\x0a', 0, 0, 0, 0, static_cast<char>((size >> 8) & 0xff),
                          static_cast<char>(size & 0xff), 0};
  // Only the 8-byte header is rewritten. The page size is written high byte first, so 4096 gives
  // 0x10 then 0x00. Since the header now says the page has no cells, the old cell bytes stay in
  // the file but nothing reaches them.
  bytes.replace(static_cast<size_t>(at), sizeof header, header, sizeof header);
  WriteFile(s.File("database.db"), bytes);
}

TEST(E2EDataSafety, ADamagedCursorIndexIsRefusedByEveryCommandAndMendedByRepair) {
  Scratch s;
  ASSERT_EQ(0, s.Run({"add", "-t", "Kept", "-a", "kept"}).status);
  // Moving the cursor to kept lets the end of the test show that repair left it there rather than
  // resetting it to you.
  ASSERT_EQ(0, s.Run({"go", "kept"}).status);
  // The cursor row stays in the table, but a lookup through the emptied index no longer finds it.
  EmptyIndex(s, "sqlite_autoindex_cursors_1");
  const std::string before = ReadFile(s.File("database.db"));

  // Reading, viewing, writing and queueing must each be refused before anything is written.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"pwd"}, {}, {"add", "-t", "New"}, {"q"}}) {
    SCOPED_TRACE(args.empty() ? "view" : args[0]);
    auto run = s.Run(args);
    EXPECT_EQ(1, run.status) << run.out;
    EXPECT_NE(std::string::npos,
              run.err.find("database.db is damaged: the index of the cursor table does not find "
                           "the cursor \"user\"; run \"vintu check --repair\" to mend it; the "
                           "file was left unchanged"))
        << run.err;
  }
  EXPECT_EQ(before, ReadFile(s.File("database.db")));  // byte for byte

  auto check = s.Run({"check"});
  EXPECT_EQ(1, check.status);
  EXPECT_NE(std::string::npos, check.out.find("integrity: ")) << check.out;
  EXPECT_EQ(before, ReadFile(s.File("database.db")));
  auto repair = s.Run({"check", "--repair"});
  EXPECT_EQ(0, repair.status) << repair.out << repair.err;
  // Rebuilding the indexes lets the original cursor row be found again, so pwd still shows kept.
  EXPECT_NE(std::string::npos, repair.out.find("rebuilt the indexes")) << repair.out;
  EXPECT_EQ("ok\n", s.Run({"check"}).out);
  // The cursor is where it was.
  EXPECT_EQ("vintu://you/kept\n", s.Run({"pwd"}).out);
}

TEST(E2EDataSafety, ADuplicatedCursorIsRefusedAndRepairKeepsTheFirst) {
  Scratch s;
  ASSERT_EQ(0, s.Run({"add", "-t", "Kept", "-a", "kept"}).status);
  ASSERT_EQ(0, s.Run({"go", "kept"}).status);
  // A second row for the cursor, past its unique index (as a damaged index lets it in).
  EmptyIndex(s, "sqlite_autoindex_cursors_1");
  ASSERT_EQ("", s.Exec("INSERT INTO cursors (type, cursor) SELECT 'user', id FROM "
                       "address_space WHERE alias = 'you'"));
  // Both reading the cursor and moving it must be refused while the row is duplicated.
  for (const char* command : {"pwd", "go"}) {
    auto run = s.Run({command});
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.err.find("is damaged: the cursor \"user\" is stored 2 times"))
        << run.err;
  }
  auto check = s.Run({"check"});
  EXPECT_NE(std::string::npos, check.out.find("cursor: \"user\" is stored 2 times\n")) << check.out;
  auto repair = s.Run({"check", "--repair"});
  EXPECT_EQ(0, repair.status) << repair.out << repair.err;
  EXPECT_NE(std::string::npos, repair.out.find("kept the first of the 2 rows of the cursor \"user\""))
      << repair.out;
  EXPECT_EQ("ok\n", s.Run({"check"}).out);
  EXPECT_EQ("vintu://you/kept\n", s.Run({"pwd"}).out);
}

TEST(E2EDataSafety, CheckFindsWhatCommandsTripOverAndRepairMendsIt) {
  struct Case {
    const char* name;
    std::vector<std::string> plant;  // SQL run on the database after the items are made
    std::vector<std::string> reported;
    std::vector<std::string> repaired;
  };
  // Each case lists SQL that damages the data, lines check must report, and lines repair must
  // print.
  const Case cases[] = {
      {"a queue entry whose item was deleted",
       {"DELETE FROM tree WHERE alias = 'b'",
        "DELETE FROM address_space WHERE alias = 'b' AND object_type = 'tree'"},
       {"queue entry 6 \"b\" names an item that does not exist"},
       {"removed the queue entry 6 \"b\", whose item does not exist"}},
      {"an item stored twice",
       {"INSERT INTO tree SELECT * FROM tree WHERE alias = 'a'",
        "UPDATE tree SET title = 'Newer', updated_at = updated_at + 10 WHERE rowid = "
        "(SELECT max(rowid) FROM tree)"},
       {"item \"Newer\" ("},
       {"kept the newest of the 2 rows of item \"Newer\" ("}},
      {"a reference to a missing item",
       {"INSERT INTO address_space (id, parent_id, tln_id, object_type, object_id, alias, special)"
        " SELECT 'ref-1', id, tln_id, 'ref', 'gone', 'r', 0 FROM address_space WHERE alias = 'a'"},
       {"reference 7 \"r\" names an item that does not exist"},
       {"removed the reference 7 \"r\", whose item does not exist"}},
      {"you inside a cycle",
       {"UPDATE address_space SET parent_id = (SELECT id FROM address_space WHERE alias = 'a')"
        " WHERE alias = 'you'",
        "UPDATE tree SET parent_id = (SELECT id FROM tree WHERE alias = 'a') WHERE alias = 'you'"},
       {"cycle: 1 \"you\", 4 \"a\" are each other's ancestors",
        "namespace: there is no top-level namespace \"you\""},
       {"created a new top-level namespace \"you\"", "moved 1 \"you\" under Recovered ("}},
      {"an item missing from the search index",
       {"DELETE FROM search WHERE rowid ="
        " (SELECT numeric_id FROM address_space WHERE alias = 'a')"},
       {"search index: 1 rows differ from the items"},
       {"rebuilt the search index"}},
      {"the search index's own data damaged",
       {"DELETE FROM search_data WHERE id > 10"},
       {"search index: "},
       {"rebuilt the search index"}},
      {"you missing",
       {"DELETE FROM tree WHERE alias = 'you'", "DELETE FROM address_space WHERE alias = 'you'"},
       {"orphan: 4 \"a\" names a parent that does not exist",
        "namespace: there is no top-level namespace \"you\""},
       {"created a new top-level namespace \"you\"", "moved 4 \"a\" under Recovered ("}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    ASSERT_EQ(0, s.Run({"add", "-t", "Ta", "-a", "a"}).status);
    ASSERT_EQ(0, s.Run({"add", "-t", "Tb", "-a", "b"}).status);
    // Queueing b gives the first case a queue entry whose item it then deletes.
    ASSERT_EQ(0, s.Run({"q", "b"}).status);
    for (const std::string& sql : c.plant) ASSERT_EQ("", s.Exec(sql)) << sql;

    auto check = s.Run({"check"});
    // The expected lines are substrings of the report, so extra findings do not fail a case.
    EXPECT_EQ(1, check.status);
    for (const std::string& line : c.reported) {
      EXPECT_NE(std::string::npos, check.out.find(line)) << check.out;
    }
    auto repair = s.Run({"check", "--repair"});
    EXPECT_EQ(0, repair.status) << repair.out << repair.err;
    for (const std::string& line : c.repaired) {
      EXPECT_NE(std::string::npos, repair.out.find(line)) << repair.out;
    }
    // After repair, check, the default view and the queue listing must all succeed on the mended
    // file.
    EXPECT_EQ("ok\n", s.Run({"check"}).out);
    auto view = s.Run({});
    EXPECT_EQ(0, view.status) << view.out << view.err;
    EXPECT_EQ(0, s.Run({"q"}).status);
  }
}

}  // namespace
}  // namespace vintu
