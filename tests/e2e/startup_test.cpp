// End-to-end: the entry sequence, configuration file handling, database
// initialisation and command-line rejection, on the built binary.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testutil/run_vintu.h"
#include "testutil/scoped_temp_dir.h"

namespace vintu {
namespace {

using testutil::ReadFile;
using testutil::RunOptions;
using testutil::RunVintu;
using testutil::ScopedTempDir;
using testutil::WriteFile;

// Several tests compare this byte for byte with standard output, so its wording and spelling must
// match what the program prints on the run that creates config.toml.
constexpr char kCreated[] =
    "Config file did not exist, so it has been created.\n"
    "Config was initialize with the editor nano. Edit the config.toml to change your desired "
    "editor when writing item descriptions.\n";

// Neither VISUAL nor EDITOR, and no editor on the path to fall back on.
RunOptions NoEditor() {
  RunOptions o;
  // With both variables removed, the created config cannot take its editor from the environment.
  o.unset_env = {"EDITOR", "VISUAL"};
  // A PATH that names a directory which does not exist leaves the program no editor to find, so
  // the config it writes names nano, as kCreated states.
  o.set_env = {{"PATH", "/nonexistent"}};
  return o;
}

TEST(E2EStartup, FirstRunCreatesBothFilesAndASecondRunChangesNothing) {
  ScopedTempDir dir;
  // Any command would do here: set only has to start the program so that the entry sequence
  // creates both files in the empty directory.
  auto first = RunVintu(dir.path(), {"set"}, NoEditor());
  EXPECT_EQ(0, first.status);
  EXPECT_EQ(kCreated, first.out);
  EXPECT_EQ("", first.err);
  std::string config = ReadFile(dir.File("config.toml"));
  // The created config stores the editor as a single-quoted TOML string on a line of its own.
  EXPECT_NE(std::string::npos, config.find("editor = 'nano'\n"));
  std::string db = ReadFile(dir.File("database.db"));
  EXPECT_FALSE(db.empty());

  // The second run reuses both files. It prints nothing, and the byte-for-byte comparisons below
  // show that neither the config nor the database file was rewritten.
  auto second = RunVintu(dir.path(), {"set"}, NoEditor());
  EXPECT_EQ(0, second.status);
  EXPECT_EQ("", second.out);
  EXPECT_EQ(config, ReadFile(dir.File("config.toml")));
  EXPECT_EQ(db, ReadFile(dir.File("database.db")));
}

TEST(E2EStartup, EditorWithAnArgumentIsRecordedWhole) {
  ScopedTempDir dir;
  RunOptions o;
  // The value contains a space. Both the message and the created config must keep "code -w" as one
  // string and not split off the argument.
  o.set_env = {{"EDITOR", "code -w"}};
  auto run = RunVintu(dir.path(), {"dev"}, o);
  EXPECT_EQ(0, run.status);
  EXPECT_NE(std::string::npos, run.out.find("with the editor code -w. Edit"));
  EXPECT_NE(std::string::npos, ReadFile(dir.File("config.toml")).find("editor = 'code -w'\n"));
}

TEST(E2EStartup, BrokenConfigIsReportedWithoutLineBreakAndLeftAlone) {
  ScopedTempDir dir;
  // The array is never closed, so the file cannot be parsed as TOML.
  WriteFile(dir.File("config.toml"), "log_level = [\n");
  auto run = RunVintu(dir.path(), {"clean"});
  EXPECT_EQ(0, run.status);
  // The fallback message has no newline at its end, so clean's first line follows it directly on
  // the same line.
  EXPECT_EQ(
      "Cannot read config file, using default configs.Inital state clean.\n"
      "Moved database.db to database.db.~1~ and config.toml to config.toml.~1~.\n",
      run.out);
  // Only clean moved it, unchanged.
  EXPECT_EQ("", ReadFile(dir.File("config.toml")));
  // clean moved the unreadable file under its numbered name with its content as written, which
  // shows the fallback did not overwrite it.
  EXPECT_EQ("log_level = [\n", ReadFile(dir.File("config.toml.~1~")));
}

TEST(E2EStartup, WrongTypeInConfigFallsBackToDefaults) {
  ScopedTempDir dir;
  // The file parses, but log_level holds a string where the program expects another type, and the
  // program treats that like an unreadable file.
  WriteFile(dir.File("config.toml"), "log_level = 'loud'\n");
  auto run = RunVintu(dir.path(), {"set"});
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("Cannot read config file, using default configs.", run.out);
  // The file stays exactly as the user wrote it; falling back to defaults does not rewrite it.
  EXPECT_EQ("log_level = 'loud'\n", ReadFile(dir.File("config.toml")));
}

TEST(E2EStartup, InfoLevelShowsTheDatabaseCreationLine) {
  ScopedTempDir dir;
  // With log_level = 1, the database-creation message goes to standard error with an INF tag after
  // a prefix that the search skips.
  WriteFile(dir.File("config.toml"), "log_level = 1\n");
  auto run = RunVintu(dir.path(), {"set"});
  EXPECT_EQ(0, run.status);
  EXPECT_NE(std::string::npos,
            run.err.find(" INF Database file did not exist, so it has been created.\n"))
      << run.err;
}

TEST(E2EStartup, DatabaseFailuresAreFatal) {
  struct Case {
    const char* name;
    const char* config;
    const char* db_content;  // written to database.db when not null
    const char* message;
  };
  // Each case makes opening the database fail in a different way: a path inside a missing
  // directory, a file that is not SQLite, and a directory where a file is expected. The last case
  // checks only the shared prefix of the message.
  const Case cases[] = {
      {"missing directory", "database = 'no/such/dir/db.sqlite'\n", nullptr,
       "FTL Could not init local DB: open no/such/dir/db.sqlite: no such file or directory"},
      {"not sqlite", "", "plain text, not a database file at all\n",
       "FTL Could not init local DB: database.db: file is not a database"},
      {"directory", "database = '.'\n", nullptr, "FTL Could not init local DB: "},
  };
  for (const Case& c : cases) {
    // All cases share one loop body, so this names the failing case in the assertion output.
    SCOPED_TRACE(c.name);
    // Each case gets a fresh directory, so one case's files cannot affect the next.
    ScopedTempDir dir;
    WriteFile(dir.File("config.toml"), c.config);
    // Only the "not sqlite" case writes a database file beforehand; in the other cases the program
    // tries to create it itself.
    if (c.db_content != nullptr) WriteFile(dir.File("database.db"), c.db_content);
    auto run = RunVintu(dir.path(), {"set"});
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.err.find(c.message)) << run.err;
  }
}

TEST(E2EStartup, FatalExitsWithStatusOneEvenWhenTheLevelHidesIt) {
  ScopedTempDir dir;
  // log_level 7 is high enough to filter out the fatal message, as the test's name says, and the
  // database path points into a missing directory.
  WriteFile(dir.File("config.toml"), "log_level = 7\ndatabase = 'no/such/db'\n");
  auto run = RunVintu(dir.path(), {"set"});
  EXPECT_EQ(1, run.status);
  // Standard error is empty, yet the status is still 1: hiding the message does not change the
  // exit status.
  EXPECT_EQ("", run.err);
}

TEST(E2EStartup, UnwritableWorkingDirectoryRunsOnDefaultsAndFailsOnTheDatabase) {
  // /proc refuses new files even to root.
  auto run = RunVintu("/proc", {"set"}, NoEditor());
  // Reading the config fails, so defaults apply. The default database.db then cannot be created in
  // /proc, and that failure is fatal.
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("Cannot read config file, using default configs.", run.out);
  EXPECT_NE(std::string::npos, run.err.find("FTL Could not init local DB: open database.db: "))
      << run.err;
}

// The heap's first growth asks for a large step of address space; under a
// limit that refuses it, commands run as they would without the step.
TEST(E2EStartup, CommandsRunUnderATightAddressSpaceLimit) {
#if defined(__SANITIZE_ADDRESS__)
  // Under the address sanitizer this test is skipped unless VINTU_TEST_PROGRAMS is set in the
  // environment.
  if (std::getenv("VINTU_TEST_PROGRAMS") == nullptr) {
    GTEST_SKIP() << "the address sanitizer's shadow memory needs more address space";
  }
#endif
  // The item is added first, with no limit in force, so that the limited run below has something
  // to print.
  testutil::Scratch s;
  ASSERT_EQ(0, s.Run({"add", "-t", "limited"}, NoEditor()).status);
  RunOptions limited = NoEditor();
  // The run goes through /bin/sh so that ulimit can lower the address-space limit before the
  // program starts.
  limited.binary = "/bin/sh";
  // With sh -c, the word after the script becomes $0 and the rest become "$@". The script sets the
  // limit and then execs the vintu binary with arguments 0 and 10 in the same process, which keeps
  // the limit.
  auto run = s.Run(
      {"-c", "ulimit -v 200000 && exec \"$0\" \"$@\"", testutil::VintuBinary(), "0", "10"},
      limited);
  EXPECT_EQ(0, run.status) << run.err;
  // The added item's title appears in the output, so under the limit the command read the database
  // and printed its result.
  EXPECT_NE(std::string::npos, run.out.find("limited")) << run.out;
}

TEST(E2ECommandLine, MistakesGetOneLineOnStandardErrorAndChangeNothing) {
  // Root passes every permission check, so as root the commands run as
  // "nobody", on files that user owns: the modes alone then decide.
  const bool root = geteuid() == 0;
  // Each case holds the arguments, the modes set on database.db and on the directory before the
  // run, and the exact standard error expected.
  struct Case {
    std::vector<std::string> args;
    mode_t db_mode;
    mode_t dir_mode;
    std::string line;  // the whole of standard error; "<dir>" stands for the directory
  };
  // The first five cases are flag mistakes caught by the parser. The last two use valid flags but
  // make the database read-only or the directory unwritable, so the failure comes when the program
  // writes.
  const Case cases[] = {
      {{"set", "--bogus"}, 0644, 0755, "Error: unknown flag --bogus. See \"vintu help set\".\n"},
      {{"--bogus"}, 0644, 0755, "Error: unknown flag --bogus. See \"vintu help\".\n"},
      {{"clean", "-x"}, 0644, 0755, "Error: unknown flag -x. See \"vintu help clean\".\n"},
      {{"add", "--tilte=Task"},
       0644,
       0755,
       "Error: unknown flag --tilte; did you mean --title? See \"vintu help "
       "add\".\n"},
      {{"update", "--estimat", "1h", "1"},
       0644,
       0755,
       "Error: unknown flag --estimat; did you mean --estimate? See \"vintu "
       "help update\".\n"},
      {{"add", "-t", "Task"},
       0444,
       0755,
       "FTL Could not init local DB: write database.db: permission denied\n"},
      {{"add", "-t", "Task"},
       0644,
       0555,
       "FTL Could not init local DB: create the journal of database.db in "
       "<dir>: permission "
       "denied\n"},
  };
  for (const Case& c : cases) {
    // The first and last arguments identify the case in failure output.
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    testutil::Scratch s;
    RunOptions o = NoEditor();
    if (root) {
      // 65534 is the "nobody" user from the comment above. The directory and both files are given
      // to that user, so the chmod calls below decide access.
      o.run_as = 65534;
      // The empty name chowns the scratch directory itself; the other two names are paths under
      // it.
      for (const char* name : {"", "/config.toml", "/database.db"}) {
        ASSERT_EQ(0, chown((s.path() + name).c_str(), 65534, 65534));
      }
    }
    ASSERT_EQ(0, chmod(s.File("database.db").c_str(), c.db_mode));
    ASSERT_EQ(0, chmod(s.path().c_str(), c.dir_mode));
    // The file contents and the directory listing are captured after the modes are set, so the
    // checks after the run compare against exactly the state the command saw.
    const std::string db_before = ReadFile(s.File("database.db"));
    const std::string config_before = ReadFile(s.File("config.toml"));
    // Returns the file names in the directory, sorted because directory_iterator has no fixed
    // order. A journal or temporary file left behind by the failing command would show up as an
    // extra name.
    auto files = [&] {
      std::vector<std::string> names;
      for (const auto& entry : std::filesystem::directory_iterator(s.path())) {
        names.push_back(entry.path().filename());
      }
      std::sort(names.begin(), names.end());
      return names;
    };
    const std::vector<std::string> files_before = files();

    auto run = s.Run(c.args, o);
    // Write permission on the directory is restored straight after the run, before any checks, so
    // the 0555 case leaves the scratch directory writable again.
    chmod(s.path().c_str(), 0755);
    EXPECT_EQ(1, run.status);
    std::string line = c.line;
    // "<dir>" is replaced by the scratch path; 5 is the length of "<dir>".
    if (size_t at = line.find("<dir>"); at != std::string::npos) line.replace(at, 5, s.path());
    std::string err = run.err;
    // Fatal log lines begin with a timestamp, so everything before "FTL " is cut off and the rest
    // is compared exactly. Flag errors contain no " FTL " and are compared whole.
    if (err.find(" FTL ") != std::string::npos) err = err.substr(err.find("FTL "));  // the clock
    EXPECT_EQ(line, err);
    EXPECT_EQ("", run.out);
    EXPECT_EQ(db_before, ReadFile(s.File("database.db")));
    EXPECT_EQ(config_before, ReadFile(s.File("config.toml")));
    // The file names are the same before and after, so the failing command left no new file
    // behind.
    EXPECT_EQ(files_before, files());
  }
}

TEST(E2ECommandLine, UnknownWordsReachTheRootAndHelpIsTheParsers) {
  ScopedTempDir dir;
  auto word = RunVintu(dir.path(), {"go-to"}, NoEditor());
  EXPECT_EQ(1, word.status);  // the root view's argument must be a number
  EXPECT_NE(std::string::npos, word.err.find("FTL Argument must be an integer.")) << word.err;

  // set --help and help clean print the parser's usage text and exit with status 0.
  auto help = RunVintu(dir.path(), {"set", "--help"});
  EXPECT_EQ(0, help.status);
  EXPECT_NE(std::string::npos, help.out.find("Set / toggle properties on an item."));
  EXPECT_NE(std::string::npos, help.out.find("Usage:\n  vintu set [flags]\n"));

  auto help_cmd = RunVintu(dir.path(), {"help", "clean"});
  EXPECT_EQ(0, help_cmd.status);
  EXPECT_NE(std::string::npos, help_cmd.out.find("Dev only: deletes database and config files."));
}

TEST(E2ECommandLine, CompletionScriptsNameEveryCommand) {
  ScopedTempDir dir;
  // Each shell's script must mention every command name somewhere in its text.
  for (const char* shell : {"bash", "zsh", "fish"}) {
    SCOPED_TRACE(shell);
    auto run = RunVintu(dir.path(), {"completion", shell});
    EXPECT_EQ(0, run.status);
    for (const char* command :
         {"set", "dev", "clean", "help", "completion", "find", "export", "import"}) {
      EXPECT_NE(std::string::npos, run.out.find(command));
    }
  }
  // A shell name that is not supported is refused with status 1.
  EXPECT_EQ(1, RunVintu(dir.path(), {"completion", "tcsh"}).status);
}

TEST(E2ECommands, CleanMovesBothFilesAsideUnderNumberedNamesAndSucceedsTwice) {
  ScopedTempDir dir;
  // An item is added first, so that database.db holds more than a freshly created file.
  ASSERT_EQ(0, RunVintu(dir.path(), {"add", "-t", "Kept"}, NoEditor()).status);
  const std::string database = ReadFile(dir.File("database.db"));
  const std::string settings = ReadFile(dir.File("config.toml"));
  auto first = RunVintu(dir.path(), {"clean"});
  EXPECT_EQ(0, first.status);
  EXPECT_EQ(
      "Inital state clean.\n"
      "Moved database.db to database.db.~1~ and config.toml to config.toml.~1~.\n",
      first.out);
  // stat fails on both original names after clean, which shows that the files were moved and not
  // copied.
  struct stat info {};
  EXPECT_NE(0, stat(dir.File("database.db").c_str(), &info));
  EXPECT_NE(0, stat(dir.File("config.toml").c_str(), &info));
  EXPECT_EQ(database, ReadFile(dir.File("database.db.~1~")));  // byte for byte
  EXPECT_EQ(settings, ReadFile(dir.File("config.toml.~1~")));

  // The next run starts afresh; the next clean takes the next free number.
  auto second = RunVintu(dir.path(), {"clean"}, NoEditor());
  EXPECT_EQ(0, second.status);
  // clean removed config.toml, so this run creates it again and prints kCreated first. The ~1~
  // names are taken, so both new copies get ~2~.
  EXPECT_EQ(std::string(kCreated) +
                "Inital state clean.\n"
                "Moved database.db to database.db.~2~ and config.toml to config.toml.~2~.\n",
            second.out);
  // The second clean leaves the first backups unchanged.
  EXPECT_EQ(database, ReadFile(dir.File("database.db.~1~")));
  EXPECT_EQ(settings, ReadFile(dir.File("config.toml.~1~")));
  EXPECT_EQ(0, stat(dir.File("database.db.~2~").c_str(), &info));
}

}  // namespace
}  // namespace vintu
