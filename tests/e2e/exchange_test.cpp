// End-to-end: export and import, the round trip between two databases, and
// the files import refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "testutil/run_vintu.h"
#include "testutil/scoped_temp_dir.h"

namespace vintu {
namespace {

using testutil::ReadFile;
using testutil::RunResult;
using testutil::Scratch;
using testutil::WriteFile;

// `args` run in `s`; the test stops when the run fails.
RunResult MustRun(const Scratch& s, const std::vector<std::string>& args,
                  const testutil::RunOptions& options = {}) {
  // Records a failure naming the command and showing both output streams when the exit status is
  // not zero, but still returns the result so callers can read its output.
  RunResult run = s.Run(args, options);
  EXPECT_EQ(0, run.status) << args[0] << ": " << run.out << run.err;
  return run;
}

// Builds run options whose only change from the defaults is the text fed to the program's standard
// input, as "import -" needs.
testutil::RunOptions StdinOf(const std::string& text) {
  testutil::RunOptions options;
  options.stdin_text = text;
  return options;
}

// you ─ Plan ☕ [plan] (every field set, described, timer closed, queued)
//     │  ├ Draft «one» (timer open)
//     │  └ Review
//     └ Ship (done)
void BuildEveryField(const Scratch& s) {
  // Plan gets an estimate of 1d2h, which export writes as 26 × 3600 = 93600 seconds, or
  // 93600000000000 ns, and a log of 90m, or 5400000000000 ns.
  MustRun(s, {"add", "-t", "Plan ☕", "-a", "plan", "-e", "1d2h", "-p", "3", "-d", "4", "-l", "90m",
              "--open-interval=false"});
  MustRun(s, {"add", "-t", "Draft «one»", "plan"});
  MustRun(s, {"add", "-t", "Review", "plan", "--open-interval=false"});
  MustRun(s, {"add", "-t", "Ship", "--open-interval=false"});
  MustRun(s, {"update", "-s", "done", "7"});
  // Plan is found by its alias rather than by a fixed id, so the statements below touch only that
  // row.
  const std::string plan = "(SELECT id FROM address_space WHERE alias = 'plan')";
  // Fields that no command here sets are written straight into the database; the Unix-second times
  // come back in the export as UTC text, and the interval closes 7200 seconds after it opens.
  for (const std::string& sql : {"UPDATE tree SET tag = 'Ωmega', category = 'Planning', status = "
                                 "'Doing',"
                                 " message = 'note ✓', flags = flags | 1, time_opened = 1700000000,"
                                 " time_closed = 1700003600, created_at = 1600000000, updated_at = "
                                 "1600000100"
                                 " WHERE id = " +
                                     plan,
                                 "INSERT INTO descs (id, desc) VALUES (" + plan +
                                     ", '# Ünïcode plan\n\nSee **bold** and `code`.\n')",
                                 "INSERT OR REPLACE INTO intervals (id, opening_interval, "
                                 "closing_interval)"
                                 " VALUES (" +
                                     plan + ", 1700000000, 1700007200)"}) {
    // Each statement must produce no output from Exec; any text counts as a failure.
    ASSERT_EQ("", s.Exec(sql));
  }
  // Queueing Plan last gives the export its "queued": true field.
  MustRun(s, {"q", "plan"});
}

TEST(E2EExchange, ExportImportExportGivesTheSameDocument) {
  Scratch from;
  BuildEveryField(from);
  const std::string first = MustRun(from, {"export"}).out;
  for (const char* field :
       {"\"Plan ☕\"", "\"Ωmega\"", "\"Planning\"", "\"Doing\"", "\"note ✓\"",
        "\"estimate_ns\": 93600000000000", "\"estimate\": \"1d2h\"", "\"logged_ns\": 5400000000000",
        "\"prio\": 3", "\"difficulty\": 4", "\"time_opened\": \"2023-11-14T22:13:20Z\"",
        "\"created_at\": \"2020-09-13T12:26:40Z\"", "# Ünïcode plan",
        "\"closed\": \"2023-11-15T00:13:20Z\"", "\"queued\": true", "\"Draft «one»\"",
        "\"status\": \"Done\""}) {
    // Each literal must appear in the first export, which shows that every field set above is
    // written out.
    EXPECT_NE(std::string::npos, first.find(field)) << field << "\n" << first;
  }

  Scratch to;
  WriteFile(to.File("plan.json"), first);
  // Plan, its two children and Ship make the four items.
  EXPECT_EQ("Imported 4 items.\n", MustRun(to, {"import", "plan.json"}).out);
  EXPECT_EQ("ok\n", MustRun(to, {"check"}).out);
  const std::string second = MustRun(to, {"export"}).out;
  // Queue membership is not imported; everything else comes back as it was.
  std::string expected = first;
  // 14 is the length of "queued": true. It is swapped for false because the import drops queue
  // membership, and every other byte must match.
  expected.replace(expected.find("\"queued\": true"), 14, "\"queued\": false");
  EXPECT_EQ(expected, second);
}

TEST(E2EExchange, TenThousandItemsMakeTheRoundTrip) {
  Scratch from;
  // 10,000 items, 50 under "you" and 50 under each of those and so on, every
  // third one described, some with Unicode titles.
  ASSERT_EQ("", from.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i "
                          "+ 1 FROM n WHERE i < 10000)"
                          " INSERT INTO address_space (id, parent_id, tln_id, "
                          "object_type, object_id,"
                          " alias, special, created_at, updated_at)"
                          " SELECT 'item-' || i, CASE WHEN i <= 50 THEN "
                          "(SELECT cursor FROM cursors)"
                          " ELSE 'item-' || ((i - 1) / 50) END, (SELECT cursor "
                          "FROM cursors), 'tree',"
                          " '', CASE WHEN i % 7 = 0 THEN 'a' || i ELSE '' END, "
                          "0, 1700000000 + i,"
                          " 1700000000 + i FROM n"));
  // Each tree row reuses its address row's id, parent, numeric_id and timestamps; numeric_ids
  // divisible by 3 get titles starting with 'Élément '.
  ASSERT_EQ("", from.Exec("INSERT INTO tree (id, parent_id, numeric_id, alias, title, status, "
                          "logged,"
                          " prio, difficulty, estimate, category, tag, message, flags, "
                          "time_opened,"
                          " time_closed, created_at, updated_at)"
                          " SELECT id, parent_id, numeric_id, alias,"
                          " CASE WHEN numeric_id % 3 = 0 THEN 'Élément ' ELSE 'Item ' END || "
                          "numeric_id,"
                          " 'Todo', numeric_id * 1000000000, numeric_id % 4, numeric_id % 10,"
                          " numeric_id * 2000000000, 'Execution', 't' || (numeric_id % 5), '', "
                          "28,"
                          " -62135596800, -62135596800, created_at, updated_at"
                          " FROM address_space WHERE id LIKE 'item-%'"));
  // Descriptions with a non-ASCII character go to the same numeric_ids divisible by 3.
  ASSERT_EQ("", from.Exec("INSERT INTO descs (id, desc) SELECT id, 'Words ' || numeric_id ||"
                          " ' ☃' FROM address_space WHERE id LIKE 'item-%' AND numeric_id % 3 "
                          "= 0"));
  MustRun(from, {"export", "--output", "all.json"});
  const std::string first = ReadFile(from.File("all.json"));

  Scratch to;
  // The document comes in through standard input, named by "-", and the re-export must match it
  // byte for byte.
  EXPECT_EQ("Imported 10000 items.\n", MustRun(to, {"import", "-"}, StdinOf(first)).out);
  EXPECT_EQ("ok\n", MustRun(to, {"check"}).out);
  EXPECT_EQ(first, MustRun(to, {"export"}).out);
}

TEST(E2EExchange, OutputFileIsReplacedWholeAndOnlyTheOwnerMayReadIt) {
  Scratch s;
  MustRun(s, {"add", "-t", "Secret", "-a", "secret", "--open-interval=false"});
  // A 100000-byte file, longer than the export, is put in place first, so any leftover tail would
  // show after the write.
  WriteFile(s.File("out.json"), std::string(100000, 'x'));
  EXPECT_EQ("", MustRun(s, {"export", "secret", "--output", "out.json"}).out);
  const std::string written = ReadFile(s.File("out.json"));
  // The document must start at offset 0 and equal the export printed to standard output, which
  // rules out both prefixed and leftover bytes; the low nine mode bits must be 0600.
  EXPECT_EQ(0u, written.find("{\n  \"format\": \"vintu-export\""));
  EXPECT_EQ(written, MustRun(s, {"export", "secret"}).out);
  struct stat info {};
  ASSERT_EQ(0, stat(s.File("out.json").c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);
}

TEST(E2EExchange, TakenAliasesAreRefusedOrRenamed) {
  Scratch s;
  MustRun(s, {"add", "-t", "Plan", "-a", "plan", "--open-interval=false"});
  MustRun(s, {"export", "plan", "--output", "plan.json"});
  // The raw database bytes are kept so the refusal can be shown to have written nothing.
  const std::string before = ReadFile(s.File("database.db"));
  auto refused = s.Run({"import", "plan.json"});
  EXPECT_EQ(1, refused.status);
  EXPECT_EQ(
      "alias \"plan\" of $.items[0] is taken by a sibling at the destination\n"
      "Nothing was imported; --rename-aliases gives taken aliases a suffix.\n",
      refused.out);
  EXPECT_EQ(before, ReadFile(s.File("database.db")));

  // With --rename-aliases the clashing alias gets the -2 suffix and the import goes ahead.
  EXPECT_EQ("alias \"plan\" of $.items[0] became \"plan-2\"\nImported 1 items.\n",
            MustRun(s, {"import", "plan.json", "--rename-aliases"}).out);
  // Under another parent the alias is free.
  EXPECT_EQ("Imported 1 items.\n", MustRun(s, {"import", "plan.json", "plan"}).out);
  // Going to plan/plan proves that the third import landed under Plan with its alias unchanged.
  MustRun(s, {"go", "plan/plan"});
  EXPECT_EQ("vintu://you/plan/plan\n", MustRun(s, {"pwd"}).out);
}

// A valid item, then the value under test in the second one (or the
// document itself).
std::string Document(const std::string& items) {
  // The first item is valid, so each case's error path points at index 1, and a good item before
  // the bad one must not let the import through.
  return "{\"format\": \"vintu-export\", \"version\": 1, \"items\": "
         "[{\"title\": \"fine\"}, " +
         items + "]}";
}

// `levels` items, each the only child of the one before.
std::string Nested(int levels) {
  // Wraps the item in itself levels - 1 times; Nested(3) is a level holding a level holding a
  // level.
  std::string item = "{\"title\": \"level\"}";
  for (int i = 1; i < levels; ++i) item = "{\"title\": \"level\", \"children\": [" + item + "]}";
  return "{\"format\": \"vintu-export\", \"version\": 1, \"items\": [" + item + "]}";
}

// Gives the path of the children array of the item at depth `levels`; NestedPath(2) is
// "$.items[0].children[0].children".
std::string NestedPath(int levels) {
  std::string path = "$.items[0]";
  for (int i = 1; i < levels; ++i) path += ".children[0]";
  return path + ".children";
}

TEST(E2EExchange, MalformedFilesAreRefusedWithTheReasonAndPathAndChangeNothing) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;  // after "Refused the import: "
  };
  // A missing version gets the same message as a wrong one. 9223372036854775808 is one past the
  // largest signed 64-bit integer. Nested(257) passes the limit, and the error names the children
  // array that holds the 257th level.
  const Case cases[] = {
      {"not JSON", "{\"format\": \"vintu-export\", \"version\": 1, \"items\": [",
       "invalid JSON: [json.exception.parse_error.101] parse error at line 1, "
       "column "},
      {"not an object", "[]", "$: expected an object"},
      {"another format", "{\"format\": \"other\", \"version\": 1, \"items\": []}",
       "$.format: expected \"vintu-export\""},
      {"wrong version", "{\"format\": \"vintu-export\", \"version\": 2, \"items\": []}",
       "$.version: expected 1"},
      {"items not a list", "{\"format\": \"vintu-export\", \"version\": 1, \"items\": {}}",
       "$.items: expected an array"},
      {"wrong type", Document("{\"title\": 7}"), "$.items[1].title: expected a string"},
      {"no version", "{\"format\": \"vintu-export\", \"items\": []}", "$.version: expected 1"},
      {"object for a text", Document("{\"tag\": {\"a\": 1}}"), "$.items[1].tag: expected a string"},
      {"list for the timer", Document("{\"timer\": []}"), "$.items[1].timer: expected an object"},
      {"object for the children", Document("{\"children\": {}}"),
       "$.items[1].children: expected an array"},
      {"item not an object", Document("\"title\""), "$.items[1]: expected an item object"},
      {"fraction", Document("{\"prio\": 1.5}"), "$.items[1].prio: expected a whole number"},
      {"negative priority", Document("{\"prio\": -1}"),
       "$.items[1].prio: out of range: expected 0 or more"},
      {"duration past 64 bits", Document("{\"children\": [{\"logged_ns\": 9223372036854775808}]}"),
       "$.items[1].children[0].logged_ns: number out of range"},
      {"unknown status", Document("{\"status\": \"Finished\"}"),
       "$.items[1].status: expected one of Todo, Doing, Done, MissingStatus"},
      {"bad time", Document("{\"timer\": {\"opened\": \"yesterday\"}}"),
       "$.items[1].timer.opened: expected an RFC 3339 UTC time such as "
       "\"2024-05-01T09:30:00Z\""},
      {"unknown member", Document("{\"colour\": \"red\"}"), "$.items[1].colour: unknown member"},
      {"nested too deep", Nested(257), NestedPath(256) + ": items nested deeper than 256 levels"},
  };
  Scratch s;
  MustRun(s, {"add", "-t", "Kept", "--open-interval=false"});
  const std::string before = ReadFile(s.File("database.db"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(s.File("in.json"), c.text);
    auto run = s.Run({"import", "in.json"});
    EXPECT_EQ(1, run.status);
    // The message must start the output, though more text may follow it, such as the parser's
    // position in the not-JSON case.
    EXPECT_EQ(0u, run.out.find("Refused the import: " + c.message)) << run.out;
    EXPECT_EQ(before, ReadFile(s.File("database.db")));  // byte for byte
  }
  // The deepest nesting allowed comes in whole.
  WriteFile(s.File("in.json"), Nested(256));
  // Exactly 256 levels succeed, one level fewer than the refused case.
  EXPECT_EQ("Imported 256 items.\n", MustRun(s, {"import", "in.json"}).out);
}

}  // namespace
}  // namespace vintu
