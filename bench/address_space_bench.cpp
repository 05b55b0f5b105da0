// Times the address-space queries that the root view and structural commands
// run, on a tree of many items built directly in a temporary SQLite file:
// first with the lookup indexes, then after dropping them.
//
//   bench_address_space [items=100000] [breadth=50] [runs=11] [budget_seconds=60]
//
// Each figure is the median of `runs` runs; a measurement stops early, after
// at least one run, once its runs have taken `budget_seconds` together.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "dbutils/query.h"
#include "dbutils/transaction.h"
#include "localdb/localdb.h"
#include "store/schema/schema.h"
#include "store/address_space/queries.h"
#include "store/tree/aggregate.h"
#include "types/uuid.h"

namespace {

using Clock = std::chrono::steady_clock;
using vintu::Result;
namespace dbutils = vintu::dbutils;

// Defaults match the usage line; main overrides them by position and rejects items, breadth or
// runs below 1.
struct Options {
  int64_t items = 100000;
  int64_t breadth = 50;
  int runs = 11;
  double budget_seconds = 60;
};

// Removes the database file and its journals when the benchmark ends.
class ScopedDbFile {
 public:
  // The file name carries the process id, so concurrent runs use separate files; the first Remove
  // clears whatever an earlier process with the same id left behind.
  ScopedDbFile()
      : path_(std::filesystem::temp_directory_path() /
              fmt::format("vintu-bench-{}.db", static_cast<long>(getpid()))) {
    Remove();
  }
  ~ScopedDbFile() { Remove(); }
  ScopedDbFile(const ScopedDbFile&) = delete;
  ScopedDbFile& operator=(const ScopedDbFile&) = delete;
  std::string path() const { return path_.string(); }

 private:
  // Deletes the main file and its "-journal", "-wal" and "-shm" companions; the error_code
  // overload makes a missing file a silent no-op rather than an exception.
  void Remove() {
    std::error_code ec;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
      std::filesystem::remove(path_.string() + suffix, ec);
    }
  }
  std::filesystem::path path_;
};

// Every failure in setup, build or measurement ends the process with status 1, so a printed figure
// always comes from a complete run.
[[noreturn]] void Die(std::string_view what, const vintu::Error& err) {
  fmt::print(stderr, "{}: {}\n", what, err.text);
  std::exit(1);
}

// Each statement gets its own write transaction; main uses this for the DROP INDEX statements
// between the two measurements.
Result<> Run(vintu::localdb::Db& db, const char* sql) {
  return dbutils::InWriteTransaction(
      db, [sql](const dbutils::WriteTx& tx) { return dbutils::Exec(tx, sql); });
}

// The ids Measure queries: the root for the broad searches, its first child for the small one, and
// the last node inserted with its depth for the deepest path.
struct BuiltTree {
  std::string root;
  std::string first_child;  // of the root
  std::string deep_leaf;
  int64_t leaf_depth = 0;
};

// A top-level root, then children `breadth` at a time under each node in
// breadth-first order until `items` addresses exist, each with its item row.
// Creation seconds increase with the number, as they would in real use.
BuiltTree Build(vintu::localdb::Db& db, const Options& opt) {
  // All inserts share one write transaction, committed at the end.
  auto tx = dbutils::WriteTx::Begin(db);
  if (!tx) Die("begin", tx.error());
  // Statements are prepared once and rebound for every row; $4 fills both timestamp columns and $3
  // stores the root id on every address.
  auto address = dbutils::Statement::Prepare(
      *tx, "INSERT INTO address_space VALUES($1, $2, $3, NULL, 'tree', '', '', 0, $4, $4)");
  if (!address) Die("prepare", address.error());
  auto item = dbutils::Statement::Prepare(
      *tx, "INSERT INTO tree VALUES($1, $2, 0, '', 'title', 'Todo', 3600000000000, 0, 1, "
      "7200000000000, 'MissingCat', '', '', 17, -62135596800, -62135596800, $3, $3)");
  if (!item) Die("prepare", item.error());

  BuiltTree built;
  built.root = vintu::NewUuid();
  int64_t created = 1700000000;
  // Both statements are reset before rebinding so they can run again; `created` grows by one per
  // item, shared by the address and its item row.
  auto insert = [&](const std::string& id, const std::string& parent) {
    sqlite3_reset(address->get());
    address->BindText(1, id);
    address->BindText(2, parent);
    address->BindText(3, built.root);
    address->BindInt(4, created);
    if (auto done = address->Exec(); !done) Die("insert address", done.error());
    sqlite3_reset(item->get());
    item->BindText(1, id);
    item->BindText(2, parent);
    item->BindInt(3, created);
    if (auto done = item->Exec(); !done) Die("insert item", done.error());
    ++created;
  };

  insert(built.root, "");
  int64_t count = 1;
  // A FIFO queue of (id, depth) gives breadth-first order. Example with items=7 and breadth=3: the
  // root, three children at depth 1, then three under the first child, so deep_leaf is the seventh
  // item at depth 2.
  std::deque<std::pair<std::string, int64_t>> parents{{built.root, 0}};
  while (count < opt.items && !parents.empty()) {
    auto [parent, depth] = parents.front();
    parents.pop_front();
    // The inner loop also checks count, so the last parent can receive fewer than `breadth`
    // children.
    for (int64_t i = 0; i < opt.breadth && count < opt.items; ++i, ++count) {
      std::string id = vintu::NewUuid();
      insert(id, parent);
      parents.emplace_back(id, depth + 1);
      // The first id inserted after the root is always a child of the root.
      if (built.first_child.empty()) built.first_child = id;
      built.deep_leaf = id;
      built.leaf_depth = depth + 1;
    }
  }
  if (auto done = tx->Commit(); !done) Die("commit", done.error());
  return built;
}

// Runs `body` up to opt.runs times and returns the median in milliseconds,
// with the number of runs made.
std::pair<double, int> Median(const Options& opt, const std::function<void()>& body) {
  std::vector<double> ms;
  double spent = 0;
  // ms.empty() forces at least one run even with a zero budget. Example: runs=11, budget 60 s,
  // each run taking 25 s: after two runs 50 s is spent, after three 75 s, so three runs are made.
  while (static_cast<int>(ms.size()) < opt.runs && (ms.empty() || spent < opt.budget_seconds)) {
    auto start = Clock::now();
    body();
    double took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    ms.push_back(took);
    spent += took / 1000;
  }
  std::sort(ms.begin(), ms.end());
  // For an even count this takes the upper middle value, e.g. index 2 of 4 runs.
  return {ms[ms.size() / 2], static_cast<int>(ms.size())};
}

void Measure(vintu::localdb::Db& db, const Options& opt, const BuiltTree& built,
             std::string_view label) {
  namespace as = vintu::store::address_space;
  // One read transaction spans all four measurements, so they all see the same snapshot.
  auto read = dbutils::Tx::BeginRead(db);
  if (!read) Die("begin", read.error());
  const dbutils::Tx& tx = *read;
  size_t rows = 0;
  // rows keeps the count from the last run only, for the printed line.
  auto children = Median(opt, [&] {
    auto got = as::FindChildrenUntil(tx, built.root, 5, false);
    if (!got) Die("FindChildrenUntil", got.error());
    rows = got->size();
  });
  size_t small_rows = 0;
  auto small = Median(opt, [&] {
    auto got = as::FindChildrenUntil(tx, built.first_child, 2, false);
    if (!got) Die("FindChildrenUntil", got.error());
    small_rows = got->size();
  });
  std::string path;
  auto full_path = Median(opt, [&] {
    auto got = as::GetFullPath(tx, built.deep_leaf);
    if (!got) Die("GetFullPath", got.error());
    path = got->Path;
  });
  auto logged = Median(opt, [&] {
    auto got = vintu::store::tree::AggregateLoggedTime(tx, built.root);
    if (!got) Die("AggregateLoggedTime", got.error());
  });
  fmt::print("{}\n", label);
  fmt::print("  FindChildrenUntil(root, 5)   {:10.3f} ms  ({} rows, median of {})\n",
             children.first, rows, children.second);
  fmt::print("  FindChildrenUntil(child, 2)  {:10.3f} ms  ({} rows, median of {})\n",
             small.first, small_rows, small.second);
  fmt::print("  GetFullPath(leaf at depth {}) {:10.3f} ms  (median of {})\n", built.leaf_depth,
             full_path.first, full_path.second);
  fmt::print("  AggregateLoggedTime(root)    {:10.3f} ms  (median of {})\n", logged.first,
             logged.second);
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  // atoll and atoi give 0 for text that is not a number, which the check below rejects for items,
  // breadth and runs.
  if (argc > 1) opt.items = std::atoll(argv[1]);
  if (argc > 2) opt.breadth = std::atoll(argv[2]);
  if (argc > 3) opt.runs = std::atoi(argv[3]);
  if (argc > 4) opt.budget_seconds = std::atof(argv[4]);
  if (opt.items < 1 || opt.breadth < 1 || opt.runs < 1) {
    fmt::print(stderr, "usage: {} [items] [breadth] [runs] [budget_seconds]\n", argv[0]);
    return 2;
  }

  // file is declared before db, so db is destroyed first and the files are removed only after the
  // database is gone.
  ScopedDbFile file;
  auto db = vintu::localdb::Db::OpenFileForTesting(file.path());
  if (!db) Die("open", db.error());
  auto created = dbutils::InWriteTransaction(
      *db, [](const dbutils::WriteTx& tx) { return vintu::store::schema::Create(tx); });
  if (!created) Die("schema", created.error());

  auto start = Clock::now();
  BuiltTree built = Build(*db, opt);
  fmt::print("built {} items, breadth {}, in {:.0f} ms\n", opt.items, opt.breadth,
             std::chrono::duration<double, std::milli>(Clock::now() - start).count());

  // The same queries run twice, the second time after the four indexes are dropped, so the
  // difference between the two figures shows what those indexes contribute.
  Measure(*db, opt, built, "with lookup indexes");
  for (const char* drop : {"DROP INDEX address_space_parent_id", "DROP INDEX address_space_alias",
                           "DROP INDEX tree_id", "DROP INDEX tree_parent_id"}) {
    // Each DROP runs in its own transaction; a failing one ends the run before the second
    // measurement.
    if (auto done = Run(*db, drop); !done) Die(drop, done.error());
  }
  Measure(*db, opt, built, "without lookup indexes");
  return 0;
}
