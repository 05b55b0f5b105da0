// End-to-end: the entry sequence, configuration file handling, database
// initialisation and command-line rejection, on the built binary.
#include <sys/stat.h>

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

constexpr char kCreated[] =
    "Config file did not exist, so it has been created.\n"
    "Config was initialize with the editor nano. Edit the config.toml to change your desired "
    "editor when writing item descriptions.\n";

RunOptions NoEditor() {
  RunOptions o;
  o.unset_env = {"EDITOR"};
  return o;
}

TEST(E2EStartup, FirstRunCreatesBothFilesAndASecondRunChangesNothing) {
  ScopedTempDir dir;
  auto first = RunVintu(dir.path(), {"set"}, NoEditor());
  EXPECT_EQ(0, first.status);
  EXPECT_EQ(kCreated, first.out);
  EXPECT_EQ("", first.err);
  std::string config = ReadFile(dir.File("config.toml"));
  EXPECT_NE(std::string::npos, config.find("editor = 'nano'\n"));
  std::string db = ReadFile(dir.File("database.db"));
  EXPECT_FALSE(db.empty());

  auto second = RunVintu(dir.path(), {"set"}, NoEditor());
  EXPECT_EQ(0, second.status);
  EXPECT_EQ("", second.out);
  EXPECT_EQ(config, ReadFile(dir.File("config.toml")));
  EXPECT_EQ(db, ReadFile(dir.File("database.db")));
}

TEST(E2EStartup, EditorWithAnArgumentIsRecordedWhole) {
  ScopedTempDir dir;
  RunOptions o;
  o.set_env = {{"EDITOR", "code -w"}};
  auto run = RunVintu(dir.path(), {"dev"}, o);
  EXPECT_EQ(0, run.status);
  EXPECT_NE(std::string::npos, run.out.find("with the editor code -w. Edit"));
  EXPECT_NE(std::string::npos, ReadFile(dir.File("config.toml")).find("editor = 'code -w'\n"));
}

TEST(E2EStartup, BrokenConfigIsReportedWithoutLineBreakAndLeftAlone) {
  ScopedTempDir dir;
  WriteFile(dir.File("config.toml"), "log_level = [\n");
  auto run = RunVintu(dir.path(), {"clean"});
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("Cannot read config file, using default configs.Inital state clean.\n", run.out);
  EXPECT_EQ("", ReadFile(dir.File("config.toml")));  // clean removed it, and only clean
}

TEST(E2EStartup, WrongTypeInConfigFallsBackToDefaults) {
  ScopedTempDir dir;
  WriteFile(dir.File("config.toml"), "log_level = 'loud'\n");
  auto run = RunVintu(dir.path(), {"set"});
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("Cannot read config file, using default configs.", run.out);
  EXPECT_EQ("log_level = 'loud'\n", ReadFile(dir.File("config.toml")));
}

TEST(E2EStartup, InfoLevelShowsTheDatabaseCreationLine) {
  ScopedTempDir dir;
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
  const Case cases[] = {
      {"missing directory", "database = 'no/such/dir/db.sqlite'\n", nullptr,
       "FTL Could not init local DB: open no/such/dir/db.sqlite: no such file or directory"},
      {"not sqlite", "", "plain text, not a database file at all\n",
       "FTL Could not init local DB: database.db: file is not a database"},
      {"directory", "database = '.'\n", nullptr, "FTL Could not init local DB: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteFile(dir.File("config.toml"), c.config);
    if (c.db_content != nullptr) WriteFile(dir.File("database.db"), c.db_content);
    auto run = RunVintu(dir.path(), {"set"});
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.err.find(c.message)) << run.err;
  }
}

TEST(E2EStartup, FatalExitsWithStatusOneEvenWhenTheLevelHidesIt) {
  ScopedTempDir dir;
  WriteFile(dir.File("config.toml"), "log_level = 7\ndatabase = 'no/such/db'\n");
  auto run = RunVintu(dir.path(), {"set"});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("", run.err);
}

TEST(E2EStartup, UnwritableWorkingDirectoryRunsOnDefaultsAndFailsOnTheDatabase) {
  // /proc refuses new files even to root.
  auto run = RunVintu("/proc", {"set"}, NoEditor());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("Cannot read config file, using default configs.", run.out);
  EXPECT_NE(std::string::npos, run.err.find("FTL Could not init local DB: open database.db: "))
      << run.err;
}

TEST(E2ECommandLine, RejectedCommandLinesExitWithStatusOne) {
  ScopedTempDir dir;
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"set", "--bogus"}, {"--bogus"}, {"clean", "-x"}}) {
    SCOPED_TRACE(args.front() + " " + args.back());
    auto run = RunVintu(dir.path(), args, NoEditor());
    EXPECT_EQ(1, run.status);
    ASSERT_EQ(0u, run.err.rfind("Error: ", 0)) << run.err;
    std::string text = run.err.substr(7, run.err.find('\n') - 7);
    EXPECT_NE(std::string::npos, run.err.find("Usage:\n  vintu"));
    EXPECT_TRUE(run.out.ends_with(text + "\n")) << run.out;
  }
}

TEST(E2ECommandLine, UnknownWordsReachTheRootAndHelpIsTheParsers) {
  ScopedTempDir dir;
  auto word = RunVintu(dir.path(), {"go-to"}, NoEditor());
  EXPECT_EQ(1, word.status);  // the root view's argument must be a number
  EXPECT_NE(std::string::npos, word.err.find("FTL Argument must be an integer.")) << word.err;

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
  for (const char* shell : {"bash", "zsh", "fish"}) {
    SCOPED_TRACE(shell);
    auto run = RunVintu(dir.path(), {"completion", shell});
    EXPECT_EQ(0, run.status);
    for (const char* command : {"set", "dev", "clean", "help", "completion"}) {
      EXPECT_NE(std::string::npos, run.out.find(command));
    }
  }
  EXPECT_EQ(1, RunVintu(dir.path(), {"completion", "tcsh"}).status);
}

TEST(E2ECommands, CleanRemovesBothFilesAndSucceedsTwice) {
  ScopedTempDir dir;
  ASSERT_EQ(0, RunVintu(dir.path(), {"set"}, NoEditor()).status);
  auto first = RunVintu(dir.path(), {"clean"});
  EXPECT_EQ(0, first.status);
  EXPECT_EQ("Inital state clean.\n", first.out);
  struct stat info {};
  EXPECT_NE(0, stat(dir.File("database.db").c_str(), &info));
  EXPECT_NE(0, stat(dir.File("config.toml").c_str(), &info));

  auto second = RunVintu(dir.path(), {"clean"}, NoEditor());
  EXPECT_EQ(0, second.status);
  EXPECT_EQ(std::string(kCreated) + "Inital state clean.\n", second.out);
}

}  // namespace
}  // namespace vintu
