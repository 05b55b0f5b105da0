/*
 * Tests the FTS5 word search and its filters on a small item tree built in SetUp. It compares the
 * search that walks down the tree with the one that starts from the rows passing the filters. It
 * also checks that the schema's triggers, and the bulk indexing functions used while the triggers
 * are off, keep the index equal to the tables. Every test works inside the fixture's transaction
 * tx(). Each test compares results as the titles Titles joins, so a failed search shows its error
 * text in the mismatch.
 */
#include "store/search/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "dbutils/query.h"
#include "dbutils/transaction.h"
#include "store/address_space/address_space.h"
#include "store/tree/tree.h"
#include "testutil/database_test.h"

namespace vintu::store::search {
namespace {

// Builds you → Plan the launch → {Release notes, Write blog}, plus Relax directly under you, then
// gives the items the status, tag, description and times that the filter cases need.
class SearchTest : public testutil::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // The third argument becomes the alias, so the word launch is indexed in both the title and
    // the alias of this one item.
    launch_ = AddItem(you_id(), "Plan the launch", "launch");
    notes_ = AddItem(launch_, "Release notes");
    blog_ = AddItem(launch_, "Write blog");
    AddItem(you_id(), "Relax");
    // Only this description holds checklist, and it gives Write blog its only release, so those
    // cases show that descriptions are searched.
    ASSERT_TRUE(tree::UpdateDesc(tx(), blog_, "The checklist for the release"));
    // Release notes, Done with tag Docs, drives the done, open and tag cases; the stored tag is
    // capitalised while the filters ask for docs or DOCS.
    ASSERT_TRUE(
        dbutils::Exec(tx(), "UPDATE tree SET status = 'Done', tag = 'Docs' WHERE id = $1", notes_));
    // Logged 2 against estimate 1 makes Write blog the one item of this tree that the Over case
    // lets through.
    ASSERT_TRUE(
        dbutils::Exec(tx(), "UPDATE tree SET logged = 2, estimate = 1 WHERE id = $1", blog_));
  }

  // The titles found, marked words in brackets, joined with "|".
  static std::string Titles(const Result<std::vector<SearchMatch>>& found) {
    // Returning the error as text keeps a failed search readable in the EXPECT_EQ message, and an
    // empty result compares equal to "".
    if (!found) return "error: " + found.error().text;
    std::string out;
    for (const SearchMatch& m : *found) {
      std::string title;
      // kMatchOpen and kMatchClose surround each matched word in MarkedTitle; as brackets they
      // give "Plan the [launch]", and a match found only in the description leaves the title
      // unbracketed.
      for (char c : m.MarkedTitle) title += c == kMatchOpen ? '[' : c == kMatchClose ? ']' : c;
      out += (out.empty() ? "" : "|") + title;
    }
    return out;
  }

  // Ids the tests filter on or edit; Relax's id is not kept.
  std::string launch_, notes_, blog_;
};

TEST_F(SearchTest, WordsMatchTitlesAliasesTagsAndDescriptions) {
  SearchFilters all;
  SearchFilters done;
  done.Done = true;
  SearchFilters open;
  open.Done = false;
  SearchFilters docs;
  docs.Tag = "docs";
  SearchFilters over;
  over.Over = true;
  SearchFilters one;
  one.Limit = 1;
  // filters refers to one of the locals above, which outlive the loop. The expected order is FTS5
  // rank: for rel* Relax ranks first, and Write blog, matching only through its description, comes
  // last.
  struct Case {
    const char* words;
    const SearchFilters& filters;
    const char* want;
  } cases[] = {
      {"checklist", all, "Write blog"},      // only in the description
      {"launch", all, "Plan the [launch]"},  // title and alias, one item
      {"rel*", all, "[Relax]|[Release] notes|Write blog"},
      {"\"release notes\"", all, "[Release notes]"},
      {"rel*", done, "[Release] notes"},
      {"rel*", open, "[Relax]|Write blog"},
      {"docs", all, "Release notes"},  // the tag
      {"rel*", docs, "[Release] notes"},
      {"rel*", over, "Write blog"},
      {"rel*", one, "[Relax]"},
      {"nothing", all, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    EXPECT_EQ(c.want, Titles(FindWords(tx(), c.words, c.filters)));
  }
}

// Tree order is depth first, so launch's children come before its sibling Relax; the UnderId item
// itself is never among the results.
TEST_F(SearchTest, UnderAndQueuedFilterTheWholeTreeInTreeOrder) {
  SearchFilters all;
  EXPECT_EQ("Plan the launch|Release notes|Write blog|Relax", Titles(FindFiltered(tx(), all)));
  SearchFilters under;
  under.UnderId = launch_;
  EXPECT_EQ("Release notes|Write blog", Titles(FindFiltered(tx(), under)));
  // UnderId narrows a word search too: Relax matches rel* but is not under launch_.
  EXPECT_EQ("[Release] notes|Write blog", Titles(FindWords(tx(), "rel*", under)));
  SearchFilters queued;
  queued.Queued = true;
  // Nothing is queued until an item is referenced from the queue root.
  EXPECT_EQ("", Titles(FindFiltered(tx(), queued)));
  // A 'ref' address under the queue root whose object_id names blog_ puts that item in the queue;
  // the match then carries Queued.
  ASSERT_TRUE(dbutils::Exec(tx(),
                            "INSERT INTO address_space (id, parent_id, object_type, object_id)"
                            " VALUES ('entry', $1, 'ref', $2)",
                            queue_root_id(), blog_));
  auto found = FindFiltered(tx(), queued);
  EXPECT_EQ("Write blog", Titles(found));
  ASSERT_TRUE(found && found->size() == 1);
  EXPECT_TRUE(found->front().Queued);
}

// For filters few items pass, the items are found from the rows passing
// the filters and placed by walking up: the same items, in the same order,
// as the walk down the tree gives.
TEST_F(SearchTest, TheWayForFewPassingItemsGivesWhatTheWalkDownGives) {
  // Siblings created in the same second go by number.
  const std::string second = AddItem(launch_, "Second launch task");
  // notes_, second and third share one creation time, so among these siblings the number decides
  // the order.
  const std::string third = AddItem(launch_, "Third launch task");
  ASSERT_TRUE(dbutils::Exec(
      tx(), "UPDATE address_space SET created_at = 1700000000 WHERE id IN ($1, $2, $3)", notes_,
      second, third));
  // Deep docs task sits two levels below launch_, so the UnderId = second case and the tag filter
  // reach below the first level.
  AddItem(second, "Deep docs task");
  ASSERT_TRUE(dbutils::Exec(tx(), "UPDATE tree SET tag = 'docs' WHERE title = 'Deep docs task'"));
  // An id stored twice: its older row passes the tag filter, its newer not.
  auto third_address = address_space::GetAddress(tx(), third);
  ASSERT_TRUE(third_address);
  // The tag goes on third's only row, then CreateNode adds a newer row without it, so the filters
  // must judge the newest row.
  ASSERT_TRUE(dbutils::Exec(tx(), "UPDATE tree SET tag = 'docs' WHERE id = $1", third));
  TreeRecord newer;
  newer.Title = "Third launch task, renamed";
  ASSERT_TRUE(tree::CreateNode(tx(), *third_address, newer));
  // Two addresses whose parent links form a cycle away from the root.
  ASSERT_TRUE(dbutils::Exec(tx(),
                            "INSERT INTO address_space (id, parent_id, object_type, object_id)"
                            " VALUES ('loop-a', 'loop-b', 'tree', ''),"
                            " ('loop-b', 'loop-a', 'tree', '')"));
  // Looped passes the Done and tag filters, but no walk from the root reaches it, so only
  // ListPassing sees it.
  ASSERT_TRUE(dbutils::Exec(tx(),
                            "INSERT INTO tree (id, parent_id, title, status, tag)"
                            " VALUES ('loop-a', 'loop-b', 'Looped', 'Done', 'docs')"));
  // Queues second, so the Queued case finds one item and the Queued field has something to compare
  // between the two ways.
  ASSERT_TRUE(dbutils::Exec(tx(),
                            "INSERT INTO address_space (id, parent_id, object_type, object_id)"
                            " VALUES ('entry', $1, 'ref', $2)",
                            queue_root_id(), second));

  // Builds a SearchFilters by applying one setter, so that each case below fits in one
  // initializer.
  auto make = [](auto&& set) {
    SearchFilters f;
    set(f);
    return f;
  };
  // Covers no filter, each filter alone, UnderId at two depths, UnderId with Done and Limit 2, and
  // a tag no item has; Tag DOCS must match the stored Docs and docs.
  const SearchFilters cases[] = {
      {},
      make([](SearchFilters& f) { f.Done = true; }),
      make([](SearchFilters& f) { f.Done = false; }),
      make([](SearchFilters& f) { f.Tag = "DOCS"; }),
      make([](SearchFilters& f) { f.Over = true; }),
      make([](SearchFilters& f) { f.Queued = true; }),
      make([&](SearchFilters& f) { f.UnderId = launch_; }),
      make([&](SearchFilters& f) { f.UnderId = second; }),
      make([&](SearchFilters& f) {
        f.UnderId = launch_;
        f.Done = false;
        f.Limit = 2;
      }),
      make([](SearchFilters& f) { f.Limit = 1; }),
      make([](SearchFilters& f) { f.Tag = "nothing"; }),
  };
  // A cap of 100 is above the item count here, so ListPassing returns every passing id, and
  // FindAmong must give exactly the walk's list: the same titles, and at each position the same
  // id, queue flag and status.
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    auto walked = FindFiltered(tx(), cases[i]);
    auto passing = ListPassing(tx(), cases[i], 100);
    ASSERT_TRUE(passing);
    auto few = FindAmong(tx(), cases[i], *passing);
    ASSERT_TRUE(walked && few);
    EXPECT_EQ(Titles(walked), Titles(few));
    for (size_t k = 0; k < std::min(walked->size(), few->size()); ++k) {
      EXPECT_EQ((*walked)[k].Id, (*few)[k].Id);
      EXPECT_EQ((*walked)[k].Queued, (*few)[k].Queued);
      EXPECT_EQ((*walked)[k].Status, (*few)[k].Status);
    }
  }
  // The rows passing are the newest of each item's: not the older row of
  // the id stored twice; the looped item passes, and is left out by the walk.
  auto docs = ListPassing(tx(), cases[3], 100);
  ASSERT_TRUE(docs);
  // Three ids pass DOCS: Release notes, Deep docs task and loop-a; third is out because its newest
  // row has no tag.
  EXPECT_EQ(3u, docs->size());
  // FindAmong drops loop-a, which never reaches the root, as the walk does.
  EXPECT_EQ("Release notes|Deep docs task", Titles(FindAmong(tx(), cases[3], *docs)));
  auto capped = ListPassing(tx(), {}, 3);
  ASSERT_TRUE(capped);
  // With a cap of 3 the list stops at three ids, though more items pass the empty filter.
  EXPECT_EQ(3u, capped->size());
}

// Each string breaks FTS5 syntax: a bare operator, an operator with nothing on its right, an
// unclosed quote, an unclosed bracket, and a filter on a column the table lacks.
TEST_F(SearchTest, MalformedQueriesAreInvalidInput) {
  for (const char* words : {"AND", "a OR", "\"open", "(", "nosuchcolumn:word"}) {
    SCOPED_TRACE(words);
    auto found = FindWords(tx(), words, SearchFilters());
    ASSERT_FALSE(found);
    EXPECT_TRUE(IsInvalidInput(found.error())) << found.error().text;
  }
}

// Plain SQL on address_space, descs and tree reaches the index through the triggers: the new alias
// is found, the old description word is gone, and with Release notes deleted and blog's
// description replaced, rel* finds only Relax.
TEST_F(SearchTest, TheIndexFollowsEveryChangeAndRebuildsWhenStale) {
  ASSERT_TRUE(
      dbutils::Exec(tx(), "UPDATE address_space SET alias = 'rocket' WHERE id = $1", launch_));
  ASSERT_TRUE(tree::UpdateDesc(tx(), blog_, "nothing here"));
  ASSERT_TRUE(dbutils::Exec(tx(), "DELETE FROM tree WHERE id = $1", notes_));
  EXPECT_EQ("Plan the launch", Titles(FindWords(tx(), "rocket", SearchFilters())));
  EXPECT_EQ("", Titles(FindWords(tx(), "checklist", SearchFilters())));
  EXPECT_EQ("[Relax]", Titles(FindWords(tx(), "rel*", SearchFilters())));
  EXPECT_EQ(0, CountStaleRows(tx()).value());
  EXPECT_TRUE(CheckIndex(tx()));

  // The index row's rowid is the address's numeric_id, so this removes blog's entry without the
  // triggers and leaves one stale item.
  ASSERT_TRUE(dbutils::Exec(tx(),
                            "DELETE FROM search WHERE rowid IN"
                            " (SELECT numeric_id FROM address_space WHERE id = $1)",
                            blog_));
  EXPECT_EQ(1, CountStaleRows(tx()).value());
  // FillIndex requires an empty index, hence ClearIndex first; RebuildIndex then rebuilds FTS5's
  // structure from the refilled rows.
  ASSERT_TRUE(ClearIndex(tx()));
  ASSERT_TRUE(FillIndex(tx()));
  ASSERT_TRUE(RebuildIndex(tx()));
  EXPECT_EQ(0, CountStaleRows(tx()).value());
}

// Each change, in whatever order and by whatever statement it comes, leaves
// the index equal to the items (CountStaleRows reads the tables themselves).
TEST_F(SearchTest, TheTriggersKeepTheIndexEqualToTheItemsThroughEveryChange) {
  // Each statement runs as written, so the triggers alone must cope with its shape: an item row
  // before its address, no-op updates, an id stored twice and keys changed by hand.
  const char* steps[] = {
      // An item row before its address, then the address.
      "INSERT INTO tree (id, parent_id, title, tag) VALUES ('late', 'p', 'Late "
      "comer', 'x')",
      "INSERT INTO address_space (id, parent_id, alias, object_type) VALUES"
      " ('late', 'p', 'lc', 'tree')",
      "INSERT INTO descs (id, desc) VALUES ('late', 'words about comets')",
      "UPDATE descs SET desc = 'words about planets' WHERE id = 'late'",
      "UPDATE descs SET desc = desc WHERE id = 'late'",
      "UPDATE tree SET title = 'Early bird', tag = NULL WHERE id = 'late'",
      "UPDATE tree SET status = 'Done' WHERE id = 'late'",
      "UPDATE address_space SET alias = NULL WHERE id = 'late'",
      // A second, newer row of the same item wins; deleting it brings back
      // the older one; deleting that one too unindexes the item.
      "INSERT INTO tree (id, parent_id, title) VALUES ('late', 'p', 'Second "
      "copy')",
      "UPDATE tree SET title = 'Second copy renamed' WHERE id = 'late'",
      "DELETE FROM tree WHERE rowid = (SELECT max(rowid) FROM tree WHERE id = "
      "'late')",
      "INSERT INTO tree (id, parent_id, title) VALUES ('late', 'p', 'Third "
      "copy')",
      "DELETE FROM tree WHERE rowid = (SELECT min(rowid) FROM tree WHERE id = "
      "'late')",
      // Keys changed by hand.
      "UPDATE address_space SET numeric_id = 9000 WHERE id = 'late'",
      "UPDATE descs SET id = 'nobody' WHERE id = 'late'",
      "UPDATE descs SET id = 'late' WHERE id = 'nobody'",
      "UPDATE tree SET id = 'orphan' WHERE id = 'late'",
      "UPDATE tree SET id = 'late' WHERE id = 'orphan'",
      "UPDATE address_space SET id = 'elsewhere' WHERE id = 'late'",
      "UPDATE address_space SET id = 'late' WHERE id = 'elsewhere'",
      "DELETE FROM descs WHERE id = 'late'",
      "DELETE FROM tree WHERE id = 'late'",
      "INSERT INTO tree (id, parent_id, title) VALUES ('late', 'p', 'Back "
      "again')",
      "DELETE FROM address_space WHERE id = 'late'",
  };
  // Checking after every step, not only at the end, pins a mismatch to the statement that caused
  // it, which SCOPED_TRACE prints.
  for (const char* sql : steps) {
    SCOPED_TRACE(sql);
    ASSERT_TRUE(dbutils::Exec(tx(), sql));
    EXPECT_EQ(0, CountStaleRows(tx()).value());
    EXPECT_TRUE(CheckIndex(tx()));
  }
}

// A bulk write runs with the triggers off and indexes its items in one
// statement afterwards, by their numbers.
TEST_F(SearchTest, ItemsWrittenWithTheTriggersOffAreIndexedAboveTheLastNumber) {
  // Read before the bulk write: the new item's address is numbered above it, and that is what
  // IndexNumberedAbove selects.
  auto last = address_space::LastNumber(tx());
  ASSERT_TRUE(last);
  // While the triggers are off, the new item and its description stay out of the index: comet is
  // not found, and CountStaleRows counts the item once.
  auto off = dbutils::TriggersOff::Begin(tx());
  ASSERT_TRUE(off);
  const std::string comet = AddItem(launch_, "Quiet comet", "comet");
  ASSERT_TRUE(tree::UpdateDesc(tx(), comet, "all about asteroids"));
  EXPECT_EQ("", Titles(FindWords(tx(), "comet", SearchFilters())));
  EXPECT_EQ(1, CountStaleRows(tx()).value());
  ASSERT_TRUE(off->End());

  // Its precondition holds because comet was never indexed; one statement indexes the alias and
  // the description, as the comet and asteroids searches show.
  ASSERT_TRUE(IndexNumberedAbove(tx(), *last));
  EXPECT_EQ(0, CountStaleRows(tx()).value());
  EXPECT_TRUE(CheckIndex(tx()));
  EXPECT_EQ("Quiet [comet]", Titles(FindWords(tx(), "comet", SearchFilters())));
  EXPECT_EQ("Quiet comet", Titles(FindWords(tx(), "asteroids", SearchFilters())));
  // The triggers run again.
  ASSERT_TRUE(tree::UpdateDesc(tx(), comet, "all about meteors"));
  EXPECT_EQ("Quiet comet", Titles(FindWords(tx(), "meteors", SearchFilters())));
  EXPECT_EQ(0, CountStaleRows(tx()).value());
}

}  // namespace
}  // namespace vintu::store::search
