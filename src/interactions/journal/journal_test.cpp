/*
 * Tests the journal's recording and undo through the public item operations on an in-memory
 * database. The tests check which writes become entries and with how many rows, how undo and
 * history read the entries and their links, how trimming keeps only the newest entries, and how a
 * keep of 0 empties the journal. They also check how a command line is quoted. Each test reads the
 * journal tables directly with SQL, in read transactions of its own.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dbutils/query.h"
#include "dbutils/transaction.h"
#include "interactions/cursor/cursor.h"
#include "interactions/init/init.h"
#include "interactions/journal/journal.h"
#include "interactions/journal/recording.h"
#include "interactions/node/node.h"
#include "interactions/q/q.h"
#include "interactions/refs/refs.h"
#include "localdb/localdb.h"
#include "store/schema/schema.h"
#include "testutil/database_test.h"

namespace vintu::interactions::journal {
namespace {

// A first-run database with the journal's hook keeping `keep` entries of the
// command line "cmd"; no transaction is open between the steps of a test.
class Journal : public ::testing::Test {
 protected:
  // Can be called again within a test: emplace destroys the old database, and the new one starts
  // with an empty journal.
  void Open(int64_t keep) {
    auto db = localdb::Db::OpenInMemoryForTesting();
    ASSERT_TRUE(db);
    db_.emplace(std::move(*db));
    // The schema and the self namespace are written before the hook is set below, so they make no
    // entry and the test's first write is entry 1.
    auto made = dbutils::InWriteTransaction(*db_, [](const dbutils::WriteTx& tx) -> Result<> {
      auto created = store::schema::Create(tx);
      if (!created) return created;
      auto you = init::InitSelfNamespace(tx);
      if (!you) return std::unexpected(you.error());
      return {};
    });
    ASSERT_TRUE(made) << made.error().text;
    ASSERT_TRUE(q::InitQ(*db_));
    db_->SetWriteHook(Hook("cmd", keep, true));
  }
  void SetUp() override { Open(1000); }

  localdb::Db& db() { return *db_; }

  // The first column of the first row of `sql`, read in a transaction of its own.
  std::string Text(const std::string& sql) {
    auto tx = dbutils::Tx::BeginRead(db());
    // On failure the error text is returned in place of the value, so the failing comparison shows
    // why.
    if (!tx) return tx.error().text;
    return testutil::QueryText(*tx, sql);
  }

  std::string Add(const std::string& title) {
    TreeRecord item;
    item.Title = title;
    // An empty location puts the item under the cursor; no timer is opened.
    auto id = node::CreateItem(db(), item, "", false);
    EXPECT_TRUE(id) << id.error().text;
    // The id is empty when creation failed, after the expectation above has reported it.
    return id.value_or("");
  }

 private:
  // Optional so that Open can replace the database after SetUp has made one.
  std::optional<localdb::Db> db_;
};

TEST_F(Journal, EachOutermostWriteIsOneEntryAndAWriteOfNoItemIsNone) {
  const std::string a = Add("Alpha");
  // The first item is entry 1, recorded with two journal rows under the command line given to the
  // hook.
  EXPECT_EQ("1:cmd:2", Text("SELECT group_concat(number || ':' || command || ':' || row_count)"
                            " FROM journal_entries"));
  // Moving the cursor alone, the view's references, a change to nothing.
  ASSERT_TRUE(cursor::MoveTo(db(), a));
  ASSERT_TRUE(refs::SaveRefs(db(), {{1, "https://example.com"}}));
  ASSERT_TRUE(node::ClearStats(db(), a));
  // Still only the add's entry and its two rows.
  EXPECT_EQ("1", Text("SELECT count(*) FROM journal_entries"));
  EXPECT_EQ("2", Text("SELECT count(*) FROM journal_rows"));
  // One change with nested transactions in it (the timer's savepoint).
  node::ItemChange change;
  change.fields.Title = "Renamed";
  change.open_timer = true;
  // The timer's inner transaction joins the outer write, so this makes a single entry numbered 2
  // and not two entries.
  ASSERT_TRUE(node::ChangeItem(db(), a, change));
  EXPECT_EQ("2:cmd:3", Text("SELECT number || ':' || command || ':' || row_count"
                            " FROM journal_entries WHERE number = 2"));
}

TEST_F(Journal, UndoRestoresTheNewestChangeAndIsItselfAChange) {
  Add("Alpha");
  const std::string beta = Add("Beta");
  // Takes back entry 2 (Beta), the newest in effect, and writes entry 3, which links it.
  auto undone = Undo(db(), 1);
  ASSERT_TRUE(undone) << undone.error().text;
  ASSERT_EQ(1u, undone->size());
  EXPECT_EQ(2, (*undone)[0].Number);
  EXPECT_EQ("0", Text("SELECT count(*) FROM tree WHERE title = 'Beta'"));

  auto history = History(db(), 10);
  ASSERT_TRUE(history);
  // Newest first: 3 is the undo, linking 2; 2 is marked taken back; 1 is still in effect.
  ASSERT_EQ(3u, history->size());
  EXPECT_EQ(std::vector<int64_t>{2}, (*history)[0].Undid);
  EXPECT_FALSE((*history)[0].Undone);
  EXPECT_TRUE((*history)[1].Undone);
  EXPECT_FALSE((*history)[2].Undone);

  // Entry 3 is now the newest in effect, so this undoes the undo, and Beta comes back under its
  // old id.
  auto redone = Undo(db(), 1);
  ASSERT_TRUE(redone);
  EXPECT_EQ(3, (*redone)[0].Number);
  EXPECT_EQ(beta, Text("SELECT id FROM tree WHERE title = 'Beta'"));
}

TEST_F(Journal, KeepsTheNewestEntriesAndNothingWhenKeepIsZero) {
  // Keep 2: at entry 3 the first kept is 3 - 2 + 1 = 2, so entry 1 and its rows are removed.
  Open(2);
  for (const char* title : {"One", "Two", "Three"}) Add(title);
  EXPECT_EQ("2,3", Text("SELECT group_concat(number) FROM journal_entries"));
  EXPECT_EQ("2", Text("SELECT min(entry) FROM journal_rows"));

  // Keep 0: the next write forgets the whole journal and records nothing, so undo finds nothing to
  // take back.
  db().SetWriteHook(Hook("cmd", 0, true));
  Add("Four");
  EXPECT_EQ("0", Text("SELECT (SELECT count(*) FROM journal_entries) +"
                      " (SELECT count(*) FROM journal_rows)"));
  auto undone = Undo(db(), 1);
  ASSERT_TRUE(undone);
  EXPECT_TRUE(undone->empty());
}

TEST(CommandLineText, QuotesWhatAShellWouldNotTakeAsOneWord) {
  // Every word here is plain, so nothing is quoted.
  EXPECT_EQ("add -t Notes -e 2h", CommandLineText({"add", "-t", "Notes", "-e", "2h"}));
  // '-]' is quoted because ] is outside the plain set.
  EXPECT_EQ("update //you/a --desc=notes.md '-]'",
            CommandLineText({"update", "//you/a", "--desc=notes.md", "-]"}));
  // The empty word becomes '', and the quote inside it's is closed, escaped and reopened.
  EXPECT_EQ("add -t 'Write notes' '' 'it'\\''s'",
            CommandLineText({"add", "-t", "Write notes", "", "it's"}));
  // No words give empty text.
  EXPECT_EQ("", CommandLineText({}));
}

}  // namespace
}  // namespace vintu::interactions::journal
