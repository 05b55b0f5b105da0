/*
 * Tests that RegisterCompanion hands its handlers the positional arguments, flag values and the
 * names of the flags given, through a small table and a real CommandSet parse. Also checks that
 * FirstCommandWord skips leading flags, and that IsCompanionCommand accepts only top-level
 * companion names.
 */
#include "cmd/companion.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vintu::cmd {
namespace {

// Runs `args` (after the program name) against a tree holding `table`'s
// command "plan"; returns what its handler got.
CompanionCall Parse(const std::vector<std::string>& args, int* status) {
  // "plan day" follows "plan" because a child is built only once its parent is.
  static const std::vector<CompanionCommand> table = {
      {"plan", "plan", "Plans.", {{"-c,--commit", "Commit."}, {"-f,--force", "Force."}}},
      {"plan day", "day", "Plans a day.", {}},
  };
  std::vector<std::string> argv = {"vintu"};
  argv.insert(argv.end(), args.begin(), args.end());
  CommandSet set("vintu", "root", argv, config::DefaultConfig(), colormgmt::kPlain);
  CompanionCall got;
  // Returns 7 so the test can see that Run's status came from this handler.
  CompanionHandler keep = [&got](const CompanionCall& call) {
    got = call;
    return 7;
  };
  RegisterCompanion(set, "plan", {{"plan", keep}, {"plan day", keep}}, table);
  *status = set.Run();
  return got;
}

TEST(RegisterCompanion, HandlersGetArgumentsFlagValuesAndWhichFlagsWereGiven) {
  int status = 0;
  // "--commit=false" sets commit false yet still counts as given; "x" is the one positional
  // argument.
  CompanionCall call = Parse({"plan", "--commit=false", "x", "-f"}, &status);
  EXPECT_EQ(7, status);
  EXPECT_EQ(std::vector<std::string>{"x"}, call.Args);
  EXPECT_FALSE(call.Flags["commit"]);
  EXPECT_TRUE(call.Flags["force"]);
  EXPECT_EQ((std::set<std::string>{"commit", "force"}), call.Given);

  call = Parse({"plan", "day", "a", "b"}, &status);
  EXPECT_EQ(7, status);
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), call.Args);
  // "plan day" has no flags, so nothing can be recorded as given.
  EXPECT_TRUE(call.Given.empty());
}

TEST(FirstCommandWord, SkipsFlagsBeforeTheCommand) {
  std::vector<std::string> words = {"vintu", "-d", "--desc=false", "register", "--help"};
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  EXPECT_EQ("register", FirstCommandWord(static_cast<int>(argv.size()), argv.data()));
  // With argc 3 only "-d" and "--desc=false" follow the program name, both flags, so no word is
  // found.
  EXPECT_EQ("", FirstCommandWord(3, argv.data()));
  EXPECT_TRUE(IsCompanionCommand("register"));
  EXPECT_TRUE(IsCompanionCommand("change"));
  // "change email" is a Path but not a top-level word.
  EXPECT_FALSE(IsCompanionCommand("change email"));
  EXPECT_FALSE(IsCompanionCommand("set"));
  EXPECT_FALSE(IsCompanionCommand(""));
}

}  // namespace
}  // namespace vintu::cmd
