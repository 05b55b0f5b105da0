// End-to-end: moving and showing the cursor with go and pwd.
#include <gtest/gtest.h>

#include "testutil/run_vintu.h"

namespace vintu {
namespace {

using testutil::Scratch;

TEST(E2ENavigation, PwdAndGoAcrossTheTop) {
  Scratch s;
  EXPECT_EQ("vintu://you\n", s.Run({"pwd"}).out);
  // Every one of these forms must leave the cursor at the top item and print nothing.
  for (const char* address : {"//1", "//you", "vintu://you", ".", "*"}) {
    SCOPED_TRACE(address);
    auto go = s.Run({"go", address});
    EXPECT_EQ(0, go.status);
    EXPECT_EQ("", go.out + go.err);
    EXPECT_EQ("vintu://you\n", s.Run({"pwd"}).out);
  }
}

TEST(E2ENavigation, GoAboveTheNamespaceBreaksPwdUntilRepaired) {
  Scratch s;
  // ".." from the top is accepted, but it moves the cursor to where pwd can no longer build a
  // path.
  ASSERT_EQ(0, s.Run({"go", ".."}).status);
  auto pwd = s.Run({"pwd"});
  EXPECT_EQ(1, pwd.status);
  EXPECT_NE(std::string::npos, pwd.err.find("FTL Could not compute full path.")) << pwd.err;
  // An absolute address puts the cursor back where pwd works again.
  ASSERT_EQ(0, s.Run({"go", "//you"}).status);
  EXPECT_EQ("vintu://you\n", s.Run({"pwd"}).out);
}

TEST(E2ENavigation, UnresolvableAddressesAreLoggedAndChangeNothing) {
  Scratch s;
  // None of these resolves, and the strings that look like SQL are still treated only as
  // addresses. The counts below, 3 address_space rows and 2 tree rows, are those of a fresh
  // scratch.
  for (const char* address : {"1", "you/", "//", "'; DROP TABLE tree; --", "\" OR 1=1 --",
                              "//you/x'); DELETE FROM address_space; --"}) {
    SCOPED_TRACE(address);
    auto go = s.Run({"go", address});
    EXPECT_EQ(1, go.status);
    EXPECT_NE(std::string::npos,
              go.err.find("ERR Failed to parse address given: sql: no rows in result set"))
        << go.err;
    EXPECT_EQ("vintu://you\n", s.Run({"pwd"}).out);
  }
  EXPECT_EQ("3", s.Query("SELECT count(*) FROM address_space"));
  EXPECT_EQ("2", s.Query("SELECT count(*) FROM tree"));
}

TEST(E2ENavigation, GoNeedsExactlyOneArgument) {
  Scratch s;
  // Both zero and two arguments fail with the usage text on stderr.
  for (const auto& args : std::vector<std::vector<std::string>>{{"go"}, {"go", "a", "b"}}) {
    auto run = s.Run(args);
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(0u, run.err.rfind("Error: accepts 1 arg(s), received ", 0)) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("Usage:\n  vintu go <address>"));
  }
}

TEST(E2ENavigation, RelativeAndAbsolutePathsOfAliasesAndNumbers) {
  Scratch s;
  ASSERT_EQ(0, s.Run({"add", "-t", "Project", "-a", "proj"}).status);
  // The project gets number 4 and the task gets 5, under the project.
  ASSERT_EQ(0, s.Run({"add", "-t", "Task", "proj"}).status);  // number 5
  ASSERT_EQ(0, s.Run({"go", "proj/5"}).status);
  // pwd shows the alias where an item has one and the number otherwise.
  EXPECT_EQ("vintu://you/proj/5\n", s.Run({"pwd"}).out);
  ASSERT_EQ(0, s.Run({"go", ".."}).status);
  EXPECT_EQ("vintu://you/proj\n", s.Run({"pwd"}).out);
  // The absolute path by numbers reaches the same task as the relative path by alias.
  ASSERT_EQ(0, s.Run({"go", "//you/4/5"}).status);
  EXPECT_EQ("vintu://you/proj/5\n", s.Run({"pwd"}).out);
}

TEST(E2ENavigation, CompletionOffersOnlyAliasesSafeForTheTerminal) {
  Scratch s;
  for (const char* alias : {"plain", "caf\xc3\xa9"}) {
    ASSERT_EQ(0, s.Run({"add", "-t", "T", "-a", alias}).status);
  }
  // Aliases that no command line can make: a C1 control (CSI) and invalid UTF-8.
  for (const char* alias : {"p\xc2\x9b" "2J", "p\xff"}) {
    // These rows are inserted with SQL under the "you" item, because no command can create them.
    ASSERT_EQ("", s.Exec("INSERT INTO address_space (id, parent_id, tln_id, object_type, alias,"
                         " special) SELECT lower(hex(randomblob(16))), id, id, 'tree', $1, 0"
                         " FROM address_space WHERE alias = 'you'",
                         {alias}));
  }
  // Completing "p" must offer only "plain", leaving out the alias with the CSI control and the one
  // with invalid UTF-8.
  auto run = s.Run({"__complete", "p"});
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("plain\n", run.out);
  // A valid non-ASCII UTF-8 alias is still offered.
  EXPECT_EQ("caf\xc3\xa9\n", s.Run({"__complete", "c"}).out);
}

}  // namespace
}  // namespace vintu
