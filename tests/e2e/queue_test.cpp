// End-to-end: the work queue with q and dq.
#include <gtest/gtest.h>

#include "testutil/run_vintu.h"

namespace vintu {
namespace {

using testutil::Scratch;

// The lines of `out` that are not the assembly's "ParentId of" trace lines.
std::string Listing(const std::string& out) {
  std::string kept;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    // A last line with no newline ends at the last character: for "a\nb", the second pass has
    // start = 2 and end = 2, which gives "b".
    if (end == std::string::npos) end = out.size() - 1;
    std::string line = out.substr(start, end - start + 1);
    // A line is kept unless it begins with "ParentId of ".
    if (line.rfind("ParentId of ", 0) != 0) kept += line;
    start = end + 1;
  }
  return kept;
}

TEST(E2EQueue, EmptyQueueListsItsHead) {
  Scratch s;
  auto q = s.Run({"q"});
  EXPECT_EQ(0, q.status);
  // Even an empty queue prints its head line and then a blank line.
  EXPECT_EQ("(Your Q) (P=0) [your_q] [vintu://your_q]\n\n", Listing(q.out));
}

TEST(E2EQueue, QueueingListingAndRemovingEntries) {
  Scratch s;
  ASSERT_EQ(0, s.Run({"add", "-t", "Write", "-p", "2", "-e", "1h", "--open-interval=false"}).status);
  ASSERT_EQ(0, s.Run({"add", "-t", "Ship", "-a", "ship", "--open-interval=false"}).status);
  // Queue entries get numbers of their own after the items 4 and 5. The listing shows the entry
  // number, or the alias where the item has one.
  EXPECT_EQ("Added item to Q.\n", s.Run({"q", "4"}).out);  // entry 6
  EXPECT_EQ("Added item to Q.\n", s.Run({"q", "ship"}).out);  // entry 7
  // Queueing the same item again adds a second, separate entry.
  EXPECT_EQ("Added item to Q.\n", s.Run({"q", "4"}).out);  // entry 8: queued twice

  std::string listing = Listing(s.Run({"q"}).out);
  EXPECT_EQ(
      "(Your Q) (P=0) [your_q] [vintu://your_q]\n"
      "  • Write (P=2,E=1h) [6] [vintu://you/4]\n"
      "  • Ship (P=0) [ship] [vintu://you/ship]\n"
      "  • Write (P=2,E=1h) [8] [vintu://you/4]\n"
      "\n",
      listing);

  // dq takes an entry number or an alias.
  EXPECT_EQ("Removed item to Q.\n", s.Run({"dq", "8"}).out);
  EXPECT_EQ("Removed item to Q.\n", s.Run({"dq", "ship"}).out);
  EXPECT_EQ("(Your Q) (P=0) [your_q] [vintu://your_q]\n  • Write (P=2,E=1h) [6] [vintu://you/4]\n\n",
            Listing(s.Run({"q"}).out));
  // Removing entries leaves the items themselves in the tree.
  EXPECT_EQ("2", s.Query("SELECT count(*) FROM tree WHERE title IN ('Write', 'Ship')"));
}

TEST(E2EQueue, DeletedItemsStayListedAndRemovable) {
  Scratch s;
  ASSERT_EQ(0, s.Run({"add", "-t", "Gone", "--open-interval=false"}).status);
  ASSERT_EQ(0, s.Run({"q", "4"}).status);  // entry 5
  ASSERT_EQ(0, s.Run({"del", "4"}).status);
  // The entry of a deleted item is still listed, with an empty title and no address, and it can
  // still be removed.
  EXPECT_EQ("(Your Q) (P=0) [your_q] [vintu://your_q]\n  •  (P=0) [5]\n\n", Listing(s.Run({"q"}).out));
  EXPECT_EQ("Removed item to Q.\n", s.Run({"dq", "5"}).out);
}

TEST(E2EQueue, DqOnlyRemovesEntries) {
  Scratch s;
  auto none = s.Run({"dq"});
  EXPECT_EQ(1, none.status);
  // Without an address, dq prints this on stdout and exits with status 1.
  EXPECT_EQ("Address argument is required.\n", none.out);
  for (const char* address : {"..", "*", "//you", "."}) {
    SCOPED_TRACE(address);
    auto run = s.Run({"dq", address});
    EXPECT_EQ(1, run.status);
  }
  // Addresses that are not queue entries are refused and delete nothing from address_space.
  EXPECT_EQ("3", s.Query("SELECT count(*) FROM address_space"));
}

TEST(E2EQueue, ReferencesLeadingBackIntoTheQueueStillList) {
  Scratch s;
  // Queue the queue node itself and the queue root: the listing must still end.
  ASSERT_EQ(0, s.Run({"q", "//3"}).status);
  ASSERT_EQ(0, s.Run({"q", "//your_q"}).status);
  auto q = s.Run({"q"});
  EXPECT_EQ(0, q.status);
  EXPECT_NE(std::string::npos, q.out.find("(Your Q) (P=0) [your_q] [vintu://your_q]\n"));
}

}  // namespace
}  // namespace vintu
