// End-to-end: find, its words and its filters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testutil/run_vintu.h"

namespace vintu {
namespace {

using testutil::Scratch;

// you ─ Plan the launch [launch] {Ops}      4
//     │  ├ Release notes {Docs}, done        5
//     │  └ Write blog (described, over)      6
//     └ Relax, queued                        7
void BuildPlan(const Scratch& s) {
  // Each step must exit 0; the status change and the queueing use the numeric addresses 5 and 7
  // shown in the tree above.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"add", "-t", "Plan the launch", "-a", "launch", "--open-interval=false"},
           {"add", "-t", "Release notes", "launch", "--open-interval=false"},
           {"add", "-t", "Write blog", "-e", "1h", "-l", "2h", "launch", "--open-interval=false"},
           {"add", "-t", "Relax", "--open-interval=false"},
           {"update", "-s", "done", "launch/5"},
           {"q", "7"}}) {
    ASSERT_EQ(0, s.Run(args).status) << args[0];
  }
  // The tags and the description are set with SQL, which puts text in fields the commands above
  // leave empty.
  ASSERT_EQ("", s.Exec("UPDATE tree SET tag = 'Ops' WHERE title = 'Plan the launch'"));
  ASSERT_EQ("", s.Exec("UPDATE tree SET tag = 'Docs' WHERE title = 'Release notes'"));
  ASSERT_EQ("", s.Exec("INSERT INTO descs (id, desc) SELECT id, 'The checklist before the"
                       " release.' FROM tree WHERE title = 'Write blog'"));
}

TEST(E2EFind, WordsAndFiltersSelectTheItems) {
  Scratch s;
  BuildPlan(s);
  // Each case runs "find" with its arguments and must print exactly the listed lines; none of them
  // changes the database, so their order does not matter.
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"checklist"}, "you/launch/6  Write blog\n"},  // only in the description
      {{"launch"}, "you/launch  Plan the launch\n"},  // title and alias: one item
      {{"ops"}, "you/launch  Plan the launch\n"},     // the tag
      {{"wri*"}, "you/launch/6  Write blog\n"},
      {{"\"release notes\""}, "you/launch/5  Release notes  [done]\n"},
      {{"release", "notes"}, "you/launch/5  Release notes  [done]\n"},  // every word
      {{"rel*", "--under", "launch", "--open"}, "you/launch/6  Write blog\n"},
      {{"rel*", "--done"}, "you/launch/5  Release notes  [done]\n"},
      {{"rel*", "--tag", "docs"}, "you/launch/5  Release notes  [done]\n"},
      {{"rel*", "--queued"}, "you/7  Relax  [queued]\n"},
      {{"--over"}, "you/launch/6  Write blog\n"},
      // No words: the filters alone, in tree order.
      {{"--under", "launch"}, "you/launch/5  Release notes  [done]\nyou/launch/6  Write blog\n"},
      {{},
       "you/launch  Plan the launch\nyou/launch/5  Release notes  [done]\n"
       "you/launch/6  Write blog\nyou/7  Relax  [queued]\n"},
      {{"--limit", "1"}, "you/launch  Plan the launch\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"find"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(testing::PrintToString(args));
    auto run = s.Run(args);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(c.out, run.out);
  }
  // Best first: the word in the title ranks above the word in a description.
  auto ranked = s.Run({"find", "release"});
  EXPECT_EQ("you/launch/5  Release notes  [done]\nyou/launch/6  Write blog\n", ranked.out);
}

TEST(E2EFind, NoMatchAndBadQueriesFailWithStatusOne) {
  Scratch s;
  BuildPlan(s);
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"zebra"}, ""},
      {{"rel*", "--under", "launch", "--queued"}, ""},
      {{"\"release"},
       "Malformed search: check the quotes, parentheses and operators (AND, "
       "OR, NOT, NEAR) of "
       "the words.\n"},
      {{"release", "AND"},
       "Malformed search: check the quotes, parentheses and operators (AND, "
       "OR, NOT, NEAR) of "
       "the words.\n"},
      {{"nosuchcolumn:word"},
       "Malformed search: check the quotes, parentheses and operators (AND, "
       "OR, NOT, NEAR) of "
       "the words.\n"},
      {{"--done", "--open"}, "--done and --open exclude each other.\n"},
      {{"--limit", "many"}, "--limit takes a whole number of 0 or more, not \"many\".\n"},
      {{"x", "--under", "nowhere"}, "Failed to parse address given: sql: no rows in result set\n"},
  };
  // Every failure here exits 1, prints its message on standard output and leaves standard error
  // empty; a search that matches nothing prints nothing at all.
  for (const Case& c : cases) {
    std::vector<std::string> args = {"find"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(testing::PrintToString(args));
    auto run = s.Run(args);
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(c.out, run.out);
    EXPECT_EQ("", run.err);
  }
}

TEST(E2EFind, TheIndexFollowsEveryCommandThatChangesItems) {
  Scratch s;
  BuildPlan(s);
  // A title change, a recursive copy under Relax, the removal of the original and the move of the
  // copy back to the root must each update the search index.
  ASSERT_EQ(0, s.Run({"update", "-t", "Write essay", "launch/6"}).status);
  ASSERT_EQ(0, s.Run({"cp", "-R", "launch", "7"}).status);
  ASSERT_EQ(0, s.Run({"del", "-R", "launch"}).status);
  ASSERT_EQ(0, s.Run({"mv", "7/launch", "."}).status);
  // The copy keeps its description, so the OR query matches it through the new title or
  // "checklist", while the old title "blog" must no longer match, which find reports with status
  // 1.
  auto run = s.Run({"find", "essay OR checklist"});
  EXPECT_EQ(0, run.status);
  EXPECT_NE(std::string::npos, run.out.find("Write essay\n")) << run.out;
  EXPECT_EQ(1, s.Run({"find", "blog"}).status);
  // check must still report no damage after the four changes.
  EXPECT_EQ("ok\n", s.Run({"check"}).out);
}

}  // namespace
}  // namespace vintu
