// End-to-end: creating and updating items with add and update.
#include <sys/stat.h>

#include <thread>

#include <gtest/gtest.h>

#include "testutil/run_vintu.h"
#include "testutil/sanitized.h"
#include "testutil/scoped_temp_dir.h"

namespace vintu {
namespace {

using testutil::RunOptions;
using testutil::Scratch;
using testutil::ReadFile;
using testutil::WriteFile;

// The named column of the item titled `title`.
std::string Field(const Scratch& s, const std::string& column, const std::string& title) {
  // The column name is pasted into the SQL text, so callers pass only fixed column names; the
  // title is bound as $1, and every result comes back as text, such as "0" for flags.
  return s.Query("SELECT " + column + " FROM tree WHERE title = $1", {title});
}

std::string IdOf(const Scratch& s, const std::string& title) { return Field(s, "id", title); }

// The description of the item titled `title`.
std::string DescOf(const Scratch& s, const std::string& title) {
  // The LEFT JOIN with IFNULL makes an item that has no descs row read as an empty string instead
  // of as no row at all.
  return s.Query("SELECT IFNULL(d.desc, '') FROM tree t LEFT JOIN descs d ON d.id = t.id"
                 " WHERE t.title = $1",
                 {title});
}

TEST(E2EAdd, CreatesAnItemWithARunningTimerUnlessTurnedOff) {
  Scratch s;
  auto add = s.Run({"add", "-t", "X"});
  EXPECT_EQ(0, add.status);
  EXPECT_EQ("", add.out + add.err);
  // A plain add with only a title leaves flags at 0.
  EXPECT_EQ("0", Field(s, "flags", "X"));
  // The new item is placed under whatever the cursors table currently points at.
  EXPECT_EQ(s.Query("SELECT cursor FROM cursors"), Field(s, "parent_id", "X"));
  // A running timer is one interval row with a positive opening time and closing_interval equal to
  // -62135596800, the same value that fills opening_interval once a timer is closed.
  EXPECT_EQ("1", s.Query("SELECT count(*) FROM intervals WHERE id = $1 AND opening_interval > 0 "
                         "AND closing_interval = -62135596800",
                         {IdOf(s, "X")}));

  // With --open-interval=false the add writes no interval row at all.
  ASSERT_EQ(0, s.Run({"add", "-t", "Y", "--open-interval=false"}).status);
  EXPECT_EQ("0", s.Query("SELECT count(*) FROM intervals WHERE id = $1", {IdOf(s, "Y")}));
}

TEST(E2EAdd, FieldsAndTheirFlagBits) {
  Scratch s;
  ASSERT_EQ(0, s.Run({"add", "-t", "A", "-s", "Finished", "-p", "0", "-l", "2h", "-e", "1h30m",
                      "-d", "3", "-c", "RESEARCH", "--tag", "t", "-a", "al"})
                   .status);
  // An unknown status such as "Finished" is stored as "MissingStatus", while "DONE" below is
  // stored as "Done".
  EXPECT_EQ("MissingStatus", Field(s, "status", "A"));
  // Every optional field given here sets its own bit, so flags is 1|2|4|8|16|32 = 63.
  EXPECT_EQ(std::to_string(1 | 2 | 4 | 8 | 16 | 32), Field(s, "flags", "A"));
  // Durations are stored in nanoseconds: 2h is 7200 s, which gives 7 200 000 000 000.
  EXPECT_EQ("7200000000000", Field(s, "logged", "A"));
  // 1h30m is 5400 s, which gives 5 400 000 000 000 ns.
  EXPECT_EQ("5400000000000", Field(s, "estimate", "A"));
  EXPECT_EQ("Research", Field(s, "category", "A"));
  // The alias is stored in address_space under the item's id, not only on the tree row.
  EXPECT_EQ("al", s.Query("SELECT alias FROM address_space WHERE id = $1", {IdOf(s, "A")}));

  ASSERT_EQ(0, s.Run({"add", "-t", "B", "-s", "DONE"}).status);
  EXPECT_EQ("Done", Field(s, "status", "B"));
}

TEST(E2EAdd, InvalidFlagsAreFatalAndWriteNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Each case must exit with status 1 and print its FTL line on stderr. A number with no unit,
  // such as "5", or a fractional one, such as "1.5h", is rejected as ambiguous.
  const Case cases[] = {
      {{"add"}, "FTL Must provide title for node."},
      {{"add", "-t", "X", "-e", "1.5h"},
       "FTL Malformed estimate duration. error=\"ambiguous duration\""},
      {{"add", "-t", "X", "-l", "5"}, "FTL Malformed log duration. error=\"ambiguous duration\""},
      {{"add", "-t", "X", "-p", "-1"},
       "FTL Invalid priority. error=\"invalid priority: value must be a positive integer\""},
      {{"add", "-t", "X", "-p", "1.5"}, "FTL Invalid priority."},
      {{"add", "-t", "X", "-d", "x"},
       "FTL Invalid difficulty. error=\"invalid difficulty: value must be a positive integer\""},
      {{"update", "-e", "2d1w"}, "FTL Malformed estimate duration."},
  };
  // A single scratch is shared by every case, so a case that wrote anything would show up in the
  // counts checked after the loop.
  Scratch s;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto run = s.Run(c.args);
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.err.find(c.message)) << run.err;
  }
  // A fresh scratch already has 2 tree rows, so this count means none of the failed commands
  // created an item.
  EXPECT_EQ("2", s.Query("SELECT count(*) FROM tree"));
  EXPECT_EQ("0", s.Query("SELECT count(*) FROM intervals"));
}

TEST(E2EAdd, UnresolvedAddressPrintsAndWritesNothing) {
  Scratch s;
  auto add = s.Run({"add", "-t", "X", "nowhere"});
  EXPECT_EQ(1, add.status);
  // This failure goes to stdout rather than stderr, with status 1, for both add and update.
  EXPECT_EQ("Failed to parse address given: sql: no rows in result set\n", add.out);
  auto update = s.Run({"update", "-t", "Y", "nowhere"});
  EXPECT_EQ(1, update.status);
  EXPECT_EQ("Failed to parse address given: sql: no rows in result set\n", update.out);
  EXPECT_EQ("2", s.Query("SELECT count(*) FROM tree"));
}

TEST(E2EUpdate, ChangesOnlyWhatItCarries) {
  Scratch s;
  ASSERT_EQ(0, s.Run({"add", "-t", "X", "-p", "3", "-l", "1h", "-a", "x"}).status);
  // Update changes only the fields it is given: logged goes from 1h to 1h - 30m, and "-p 0" leaves
  // the priority alone.
  ASSERT_EQ(0, s.Run({"update", "x", "-l", "-30m", "-p", "0", "--tag", "t"}).status);
  // 30 minutes is 1800 s, which gives 1 800 000 000 000 ns.
  EXPECT_EQ("1800000000000", Field(s, "logged", "X"));
  EXPECT_EQ("3", Field(s, "prio", "X"));
  EXPECT_EQ("t", Field(s, "tag", "X"));
  // After the update, flags is 1|4 = 5.
  EXPECT_EQ(std::to_string(1 | 4), Field(s, "flags", "X"));

  ASSERT_EQ(0, s.Run({"update", "x", "-t", "Renamed", "-a", "y"}).status);
  EXPECT_EQ("y", s.Query("SELECT alias FROM address_space WHERE id = $1", {IdOf(s, "Renamed")}));
  // The new alias shows both in address_space and in the alias column of tree.
  EXPECT_EQ("y", Field(s, "alias", "Renamed"));
}

TEST(E2EUpdate, ClosingATimerAddsElapsedPlusLogAndClearsIt) {
  Scratch s;
  ASSERT_EQ(0, s.Run({"add", "-t", "T", "-a", "t"}).status);
  // "-]" closes the running timer, and the elapsed time plus the 10m from -l is added to logged.
  ASSERT_EQ(0, s.Run({"update", "t", "-]", "-l", "10m"}).status);
  int64_t logged = std::stoll(Field(s, "logged", "T"));
  // 10m is 600e9 ns; the upper bound of 605e9 allows up to 5 s to pass between the add and the
  // close.
  EXPECT_GE(logged, 600'000'000'000LL);
  EXPECT_LT(logged, 605'000'000'000LL);
  EXPECT_EQ("1", Field(s, "flags", "T"));
  // Closing the timer clears its opening time back to the unset value.
  EXPECT_EQ("-62135596800", s.Query("SELECT opening_interval FROM intervals WHERE id = $1",
                                    {IdOf(s, "T")}));

  // No running timer now: the close is refused and nothing changes.
  auto again = s.Run({"update", "t", "-]", "-l", "10m"});
  // With no timer running, the whole update is refused, so the -l 10m is not applied either.
  EXPECT_EQ(1, again.status);
  EXPECT_NE(std::string::npos,
            again.err.find("ERR Could not set closing interval: no opening interval"))
      << again.err;
  EXPECT_EQ(std::to_string(logged), Field(s, "logged", "T"));

  // "-[" starts the timer again, which gives it a real opening time.
  ASSERT_EQ(0, s.Run({"update", "t", "-["}).status);
  EXPECT_NE("-62135596800", s.Query("SELECT opening_interval FROM intervals WHERE id = $1",
                                    {IdOf(s, "T")}));
}

TEST(E2EUpdate, RestartingARunningTimerKeepsItsTime) {
  Scratch s;
  ASSERT_EQ(0, s.Run({"add", "-t", "T", "-a", "t", "-l", "1m"}).status);
  // The timer has been running for an hour.
  s.Exec("UPDATE intervals SET opening_interval = unixepoch() - 3600 WHERE id = $1",
         {IdOf(s, "T")});
  // Restarting a timer that is already running first adds its running time to logged: 1m + 3600 s
  // = 3660 s.
  ASSERT_EQ(0, s.Run({"update", "t", "-["}).status);
  int64_t logged = std::stoll(Field(s, "logged", "T"));
  // The window from 3660 s to 3670 s allows up to 10 s of test run time.
  EXPECT_GE(logged, 3660'000'000'000LL);
  EXPECT_LT(logged, 3670'000'000'000LL);
  EXPECT_EQ("1", Field(s, "flags", "T"));
  // Restarted from now.
  EXPECT_EQ("1", s.Query("SELECT opening_interval >= unixepoch() - 5 AND closing_interval = "
                         "-62135596800 FROM intervals WHERE id = $1",
                         {IdOf(s, "T")}));
}

TEST(E2EUpdate, LoggedTimeNeverWrapsAround) {
  Scratch s;
  // 15000w is 15000 × 604800 s = 9.072e9 s, or 9.072e18 ns, close to the int64 maximum of about
  // 9.223e18.
  ASSERT_EQ(0, s.Run({"add", "-t", "Long", "-a", "long", "-l", "15000w", "--open-interval=false"})
                   .status);
  const std::string logged = Field(s, "logged", "Long");
  // The raw bytes of the database file are kept so the test can show that a refused update wrote
  // nothing at all.
  const std::string before = ReadFile(s.File("database.db"));
  // Adding 15000w would double the total, and even 300w (1.8144e17 ns) brings it to about
  // 9.253e18, so both adds must overflow.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"update", "long", "-l", "15000w"}, {"update", "long", "-l", "300w"}}) {
    auto run = s.Run(args);
    EXPECT_EQ(1, run.status) << run.out;
    EXPECT_NE(std::string::npos, run.err.find("duration out of range")) << run.err;
  }
  EXPECT_EQ(logged, Field(s, "logged", "Long"));
  EXPECT_EQ(before, ReadFile(s.File("database.db")));
  // A running timer's time counts too.
  ASSERT_EQ(0, s.Run({"update", "long", "-["}).status);
  // The timer is backdated by 300 weeks, so closing it would add the same overflowing amount as
  // "-l 300w".
  s.Exec("UPDATE intervals SET opening_interval = unixepoch() - 60 * 60 * 24 * 7 * 300 WHERE id = $1",
         {IdOf(s, "Long")});
  auto closed = s.Run({"update", "long", "-]"});
  EXPECT_EQ(1, closed.status);
  EXPECT_NE(std::string::npos, closed.err.find("duration out of range")) << closed.err;
  // The refused close leaves logged unchanged.
  EXPECT_EQ(logged, Field(s, "logged", "Long"));
}

TEST(E2EDescriptions, FileBytesAreStoredExactly) {
  Scratch s;
  WriteFile(s.File("notes.md"), "line one\r\nline two\r\n\x01tail");
  ASSERT_EQ(0, s.Run({"add", "-t", "D", "--desc=notes.md", "--open-interval=false"}).status);
  // CRLF line endings and the control byte come back unchanged, so the file's bytes are stored
  // exactly.
  EXPECT_EQ("line one\r\nline two\r\n\x01tail", DescOf(s, "D"));

  WriteFile(s.File("other.md"), "replaced");
  // The item is addressed by its numeric_id from address_space rather than by title or alias.
  auto update = s.Run({"update", "--desc=other.md", s.Query("SELECT numeric_id FROM address_space "
                                                             "WHERE id = $1", {IdOf(s, "D")})});
  EXPECT_EQ(0, update.status);
  // A description taken from a file is reported on stdout.
  EXPECT_EQ("From file here.\n", update.out);
  EXPECT_EQ("replaced", DescOf(s, "D"));
}

TEST(E2EDescriptions, UnreadableFileFailsBeforeAnythingIsWritten) {
  Scratch s;
  auto add = s.Run({"add", "-t", "D", "--desc=missing.md"});
  EXPECT_EQ(1, add.status);
  // The read fails before any write, so there is no tree row and no interval afterwards.
  EXPECT_EQ("Could not read file: open missing.md: no such file or directory\n", add.out);
  EXPECT_EQ("2", s.Query("SELECT count(*) FROM tree"));
  EXPECT_EQ("0", s.Query("SELECT count(*) FROM intervals"));
}

TEST(E2EDescriptions, EditorWritesTheDescriptionAndAFailingEditorChangesNothing) {
  Scratch s;
  std::string good = s.File("good-editor");
  // The editor is called with the temporary file's path as $1 and writes CRLF text into it.
  WriteFile(good, "#!/bin/sh\nprintf 'from editor\\r\\n' > \"$1\"\n");
  std::string bad = s.File("bad-editor");
  // This editor writes text and then exits with status 3, which counts as a failed edit.
  WriteFile(bad, "#!/bin/sh\nprintf 'lost' > \"$1\"\nexit 3\n");
  chmod(good.c_str(), 0755);
  chmod(bad.c_str(), 0755);
  RunOptions tmp;
  // TMPDIR points at the scratch directory, so the temporary file and any kept copy are created
  // there.
  tmp.set_env = {{"TMPDIR", s.path()}};

  // The editor comes from config.toml.
  WriteFile(s.File("config.toml"), "editor = '" + good + "'\n");
  // A --desc with no value opens the editor.
  ASSERT_EQ(0, s.Run({"add", "-t", "E", "--desc", "-a", "e"}, tmp).status);
  EXPECT_EQ("from editor\r\n", DescOf(s, "E"));

  WriteFile(s.File("config.toml"), "editor = '" + bad + "'\n");
  auto failed = s.Run({"update", "e", "--desc"}, tmp);
  EXPECT_EQ(1, failed.status);
  const std::string kept_prefix = "Cannot open editor: exit status 3\nYour text is kept in ";
  // An rfind at position 0 that returns 0 is a starts-with test. The kept file's path follows the
  // prefix, up to the final newline.
  ASSERT_EQ(0u, failed.out.rfind(kept_prefix, 0)) << failed.out;
  std::string kept = failed.out.substr(kept_prefix.size());
  ASSERT_TRUE(kept.ends_with("\n"));
  kept.pop_back();
  EXPECT_EQ("lost", ReadFile(kept));
  struct stat st {};
  ASSERT_EQ(0, stat(kept.c_str(), &st));
  // The kept file is readable only by its owner (mode 0600).
  EXPECT_EQ(0600u, st.st_mode & 0777u);
  // A failed edit leaves the stored description as it was.
  EXPECT_EQ("from editor\r\n", DescOf(s, "E"));

  // add runs the editor before creating anything: a failed edit leaves no item.
  auto no_item = s.Run({"add", "-t", "F", "--desc"}, tmp);
  EXPECT_EQ(1, no_item.status);
  EXPECT_EQ(0u, no_item.out.rfind(kept_prefix, 0)) << no_item.out;
  EXPECT_EQ("0", s.Query("SELECT count(*) FROM tree WHERE title = 'F'"));
  // No interval row was left without its item.
  EXPECT_EQ("0", s.Query("SELECT count(*) FROM intervals WHERE id NOT IN (SELECT id FROM tree)"));
}

// Editors that end their run in some way, each writing the text "typed".
TEST(E2EDescriptions, TypedTextSurvivesASignalWhileTheEditorRuns) {
  struct Case {
    const char* name;
    // These shell lines run after "typed" has been written to $1.
    const char* editor_body;  // after the text is written to "$1"
    int status;
    bool kept;                // "Your text is kept in ..." is printed
    const char* stored;       // the description afterwards
  };
  // $PPID is vintu, the editor's parent. SIGINT and SIGQUIT must not stop vintu, so the editor
  // finishes and "typed" is stored. With SIGHUP and SIGTERM, vintu exits with status 1 and keeps
  // the old description, and "sleep 5" keeps the editor running while vintu handles the signal.
  const Case cases[] = {
      {"SIGINT goes to the editor, not to vintu", "kill -INT $PPID; sleep 0.3", 0, false, "typed"},
      {"SIGQUIT goes to the editor, not to vintu", "kill -QUIT $PPID; sleep 0.3", 0, false, "typed"},
      {"SIGHUP keeps the text", "kill -HUP $PPID; sleep 5", 1, true, "old"},
      {"SIGTERM keeps the text", "kill -TERM $PPID; sleep 5", 1, true, "old"},
      {"SIGTERM after the editor removed its file", "rm -f \"$1\"; kill -TERM $PPID; sleep 5", 1,
       false, "old"},
      {"a link put in the file's place is not followed",
       "printf secret > \"$1.target\"; rm \"$1\"; ln -s \"$1.target\" \"$1\"", 1, true, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    WriteFile(s.File("old.md"), "old");
    ASSERT_EQ(0, s.Run({"add", "-t", "E", "-a", "e", "--desc=old.md"}).status);
    const std::string editor = s.File("editor");
    WriteFile(editor, std::string("#!/bin/sh\nprintf typed > \"$1\"\n") + c.editor_body + "\n");
    chmod(editor.c_str(), 0755);
    WriteFile(s.File("config.toml"), "editor = '" + editor + "'\n");
    RunOptions tmp;
    tmp.set_env = {{"TMPDIR", s.path()}};
    auto run = s.Run({"update", "e", "--desc"}, tmp);
    EXPECT_EQ(c.status, run.status) << run.out << run.err;
    EXPECT_EQ(c.kept, run.out.find("Your text is kept in ") != std::string::npos) << run.out;
    EXPECT_EQ(c.stored, DescOf(s, "E"));
    // Only the signal cases that keep the text are checked for the file's contents; the symlink
    // case is left out by its name, so its target is never read here.
    if (c.kept && c.status == 1 && std::string(c.name).starts_with("SIG")) {
      const std::string prefix = "Your text is kept in ";
      // The kept path runs from the prefix up to the next newline.
      std::string path = run.out.substr(run.out.find(prefix) + prefix.size());
      path = path.substr(0, path.find('\n'));
      EXPECT_EQ("typed", ReadFile(path));
    }
  }
}

TEST(E2EConcurrency, TwoStreamsOfAddsAllSucceed) {
  Scratch s;
  // Each stream runs its adds one after another, but the two streams run against the same scratch
  // at the same time.
  constexpr int kPerStream = testutil::StressRounds(200);
  int failures[2] = {0, 0};
  auto stream = [&](int which) {
    for (int i = 0; i < kPerStream; ++i) {
      auto run = s.Run({"add", "-t", "c" + std::to_string(which) + "-" + std::to_string(i)});
      // Any non-zero status or any stderr output counts as a failure for that stream.
      if (run.status != 0 || !run.err.empty()) ++failures[which];
    }
  };
  std::thread a(stream, 0);
  std::thread b(stream, 1);
  a.join();
  b.join();
  EXPECT_EQ(0, failures[0] + failures[1]);
  // Every add must have produced its item, 2 × kPerStream in total.
  EXPECT_EQ(std::to_string(2 * kPerStream),
            s.Query("SELECT count(*) FROM tree WHERE title LIKE 'c%'"));
  // Each add also opens a timer, so the interval rows match the item count.
  EXPECT_EQ(std::to_string(2 * kPerStream),
            s.Query("SELECT count(*) FROM intervals"));
}

}  // namespace
}  // namespace vintu
