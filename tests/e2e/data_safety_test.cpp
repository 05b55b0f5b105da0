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
  if (run.status == 0) return true;
  return run.status == 1 && !run.out.empty() && run.out.back() == '\n';
}

// Runs each list of command lines in its own thread, `rounds` times over.
// Returns the number of runs that neither succeeded nor failed clearly.
int RaceRounds(const Scratch& s, const std::vector<std::vector<std::vector<std::string>>>& streams,
               int rounds) {
  std::atomic<int> unclear{0};
  std::vector<std::thread> threads;
  for (const auto& stream : streams) {
    threads.emplace_back([&s, &stream, &unclear, rounds] {
      for (int i = 0; i < rounds; ++i) {
        for (const auto& args : stream) {
          RunResult run = s.Run(args);
          if (!SucceededOrSaidWhy(run)) {
            ADD_FAILURE() << args[0] << " " << args[1] << ": status " << run.status << " out "
                          << run.out << " err " << run.err;
            ++unclear;
          }
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  return unclear;
}

TEST(E2EDataSafety, CrossingMovesNeverMakeACycle) {
  Scratch s;
  ASSERT_EQ(0, s.Run({"add", "-t", "A", "-a", "a"}).status);
  ASSERT_EQ(0, s.Run({"add", "-t", "B", "-a", "b"}).status);
  ASSERT_EQ(0, s.Run({"add", "-t", "A1", "a"}).status);
  EXPECT_EQ(0, RaceRounds(s,
                          {{{"mv", "//you/a", "//you/b"}, {"mv", "//you/b/a", "//you"}},
                           {{"mv", "//you/b", "//you/a"}, {"mv", "//you/a/b", "//you"}}},
                          testutil::StressRounds(40)));
  auto check = s.Run({"check"});
  EXPECT_EQ("ok\n", check.out);
  EXPECT_EQ(0, check.status);
  // Every address is still reachable from a top-level namespace.
  EXPECT_EQ(s.Query("SELECT count(*) FROM address_space"),
            s.Query("WITH RECURSIVE r(id) AS (SELECT id FROM address_space WHERE parent_id = '' "
                    "UNION SELECT a.id FROM address_space a JOIN r ON a.parent_id = r.id) "
                    "SELECT count(*) FROM r"));
}

TEST(E2EDataSafety, OverlappingCopiesAndDeletesLeaveNoOrphans) {
  Scratch s;
  ASSERT_EQ(0, s.Run({"add", "-t", "S", "-a", "s"}).status);
  ASSERT_EQ(0, s.Run({"add", "-t", "S1", "-a", "s1", "s"}).status);
  ASSERT_EQ(0, s.Run({"add", "-t", "S2", "s/s1"}).status);
  ASSERT_EQ(0, s.Run({"add", "-t", "T", "-a", "t"}).status);
  EXPECT_EQ(0, RaceRounds(s,
                          {{{"cp", "-R", "//you/s", "//you/t"}, {"cp", "-R", "//you/t", "//you/s"}},
                           {{"del", "-R", "//you/t/s"}, {"del", "-R", "//you/s/t"}}},
                          testutil::StressRounds(25)));
  auto check = s.Run({"check"});
  EXPECT_EQ("ok\n", check.out);
  EXPECT_EQ(0, check.status);
}

TEST(E2EDataSafety, AnUnversionedDatabaseIsUpgradedInPlace) {
  Scratch s;
  ASSERT_EQ(0, s.Run({"add", "-t", "Kept"}).status);
  // As an older vintu left it: no recorded version and no lookup indexes.
  ASSERT_EQ("", s.Exec("PRAGMA user_version = 0"));
  ASSERT_EQ("", s.Exec("DROP INDEX address_space_parent_id"));

  auto run = s.Run({});
  EXPECT_EQ(0, run.status) << run.out << run.err;
  EXPECT_NE(std::string::npos, run.out.find("Kept"));
  EXPECT_EQ("1", s.Query("PRAGMA user_version"));
  EXPECT_EQ("1", s.Query("SELECT count(*) FROM sqlite_schema WHERE name = "
                         "'address_space_parent_id'"));
}

TEST(E2EDataSafety, NewerOrDamagedDatabasesAreRefusedAndLeftUnchanged) {
  struct Case {
    const char* name;
    const char* plant;
    const char* message;
  };
  const Case cases[] = {
      {"newer version", "PRAGMA user_version = 2",
       "database.db has schema version 2, which is newer than this vintu understands (1); the "
       "file was left unchanged"},
      {"missing table", "DROP TABLE cursors",
       "database.db is damaged: table cursors is missing; the file was left unchanged"},
      {"tables missing, no version",
       "PRAGMA user_version = 0; DROP TABLE tree; DROP TABLE intervals",
       "database.db is damaged: table tree, intervals is missing; the file was left unchanged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    ASSERT_EQ(0, s.Run({"add", "-t", "Kept"}).status);
    for (std::string_view rest = c.plant; !rest.empty();) {
      size_t end = rest.find("; ");
      ASSERT_EQ("", s.Exec(std::string(rest.substr(0, end))));
      rest = end == std::string_view::npos ? "" : rest.substr(end + 2);
    }
    const std::string before = ReadFile(s.File("database.db"));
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
  ASSERT_GE(static_cast<int64_t>(bytes.size()), page * size);
  for (int64_t i = 0; i < 64; ++i) bytes[(page - 1) * size + i] = '\xff';
  WriteFile(s.File("database.db"), bytes);
  const std::string addresses = s.Query("SELECT count(*) FROM address_space");

  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"add", "-t", "New"}, {"q"}, {"update", "-t", "Renamed"}}) {
    auto run = s.Run(args);
    EXPECT_EQ(1, run.status) << run.out;
    EXPECT_NE(std::string::npos, (run.out + run.err).find("database.db: database disk image is "
                                                          "malformed"))
        << run.out << run.err;
  }
  EXPECT_EQ(addresses, s.Query("SELECT count(*) FROM address_space"));
  auto check = s.Run({"check"});
  EXPECT_EQ(1, check.status);
}

TEST(E2EDataSafety, CheckFindsAndRepairsCyclesOrphansAndADanglingCursor) {
  Scratch s;
  for (const char* alias : {"a", "b", "d"}) {
    ASSERT_EQ(0, s.Run({"add", "-t", std::string("T") + alias, "-a", alias}).status);
  }
  ASSERT_EQ(0, s.Run({"add", "-t", "Ta1", "-a", "a1", "a"}).status);
  ASSERT_EQ("", s.Exec("UPDATE address_space SET parent_id = "
                       "(SELECT id FROM address_space WHERE alias = 'b') WHERE alias = 'a'"));
  ASSERT_EQ("", s.Exec("UPDATE address_space SET parent_id = "
                       "(SELECT id FROM address_space WHERE alias = 'a') WHERE alias = 'b'"));
  ASSERT_EQ("", s.Exec("UPDATE address_space SET parent_id = 'gone' WHERE alias = 'd'"));
  ASSERT_EQ("", s.Exec("UPDATE tree SET parent_id = 'gone' WHERE alias = 'd'"));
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
  EXPECT_TRUE(repair.out.ends_with("repaired: returned the cursor \"user\" to you\nok\n"))
      << repair.out;
  EXPECT_EQ("ok\n", s.Run({"check"}).out);
  EXPECT_EQ("vintu://you\n", s.Run({"pwd"}).out);
  // Everything hangs under the new "Recovered" item below you.
  EXPECT_EQ("2", s.Query("SELECT count(*) FROM address_space WHERE parent_id = "
                         "(SELECT id FROM tree WHERE title = 'Recovered')"));
  auto view = s.Run({});
  for (const char* title : {"Recovered", "Ta", "Tb", "Td", "Ta1"}) {
    EXPECT_NE(std::string::npos, view.out.find(title)) << view.out;
  }
}

}  // namespace
}  // namespace vintu
