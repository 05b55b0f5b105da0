// Records that cross module boundaries: address rows, the item's status and
// category with their name tables, the in-memory trees, and the small
// records of the other tables. The item record itself is in tree_record.h.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "types/time.h"

namespace vintu {

// An item's state. Any value outside 1..3 prints as "MissingStatus".
enum class Status : int64_t { MissingStatus = 0, Todo = 1, Doing = 2, Done = 3 };
// The kind of work. Any value outside 1..4 prints as "MissingCat".
enum class Category : int64_t {
  MissingCat = 0,
  Research = 1,
  Planning = 2,
  Execution = 3,
  Communication = 4
};

std::string_view ToString(Status s);
std::string_view ToString(Category c);

// Lower-case input keys: "todo", "doing", "done".
const std::map<std::string, Status, std::less<>>& StatusMap();
// Lower-case input keys: "missing", "research", "planning", "execution", "communication".
const std::map<std::string, Category, std::less<>>& CatMap();

// Lower-cases `text` and looks it up; a key not in the table gives 0.
Status ParseStatus(std::string_view text);
Category ParseCategory(std::string_view text);

// Item flag bits (the `flags` column).
inline constexpr int64_t kFlagLogged = 1;       // bit 0
inline constexpr int64_t kFlagStatus = 2;       // bit 1
inline constexpr int64_t kFlagPrio = 4;         // bit 2
inline constexpr int64_t kFlagDifficulty = 8;   // bit 3
inline constexpr int64_t kFlagEstimate = 16;    // bit 4
inline constexpr int64_t kFlagCategory = 32;    // bit 5
inline constexpr int64_t kFlagAggregate = 64;   // bit 6
inline constexpr int kAggregateBit = 6;

// Which statistics an item has set, each one a flag bit (BatchSetFlags).
struct StatsGiven {
  bool Logged = false;
  bool Status = false;
  bool Prio = false;
  bool Difficulty = false;
  bool Estimate = false;
  bool Category = false;
};

// The content of an item: what its row stores beside its address and times,
// and what the views show. The one record of these fields for the store's
// rows (TreeRecord), the tree view (Tree) and the queue (DisplayTree).
struct ItemFields {
  std::string Title;
  std::string Desc;
  vintu::Status Status = Status::MissingStatus;
  Duration Logged{0};
  int64_t Prio = 0;
  int64_t Difficulty = 0;
  Duration Estimate{0};
  vintu::Category Category = Category::MissingCat;
  std::string Tag;
  int64_t Flags = 0;

  bool operator==(const ItemFields&) const = default;

  // Each ORs its bit into Flags and returns the new Flags.
  int64_t SetLogged() { return Flags |= kFlagLogged; }
  int64_t SetStatus() { return Flags |= kFlagStatus; }
  int64_t SetPrio() { return Flags |= kFlagPrio; }
  int64_t SetDifficulty() { return Flags |= kFlagDifficulty; }
  int64_t SetEstimate() { return Flags |= kFlagEstimate; }
  int64_t SetCat() { return Flags |= kFlagCategory; }

  // Sets the bit of every statistic `given` names; never clears a bit.
  int64_t BatchSetFlags(const StatsGiven& given);

  bool IsLoggedSet() const { return Flags & kFlagLogged; }
  bool IsStatusSet() const { return Flags & kFlagStatus; }
  bool IsPrioSet() const { return Flags & kFlagPrio; }
  bool IsDifficultySet() const { return Flags & kFlagDifficulty; }
  bool IsEstimateSet() const { return Flags & kFlagEstimate; }
  bool IsCatSet() const { return Flags & kFlagCategory; }
  bool IsAggSet() const { return Flags & kFlagAggregate; }
};

// One row of the table address_space.
struct AddressSpaceRecord {
  std::string Id;
  std::string ParentId;  // empty for a top-level namespace
  std::string TlnId;
  int64_t NumericId = 0;
  std::string ObjectType;  // "tree" or "ref"
  std::string ObjectId;
  std::string Alias;
  int64_t Special = 0;
  Time CreatedAt = kUnsetTime;
  Time UpdatedAt = kUnsetTime;
};

// An address reduced to its links. RowNum is filled only by GetPreviousAndNext.
struct ThinAddress {
  int64_t RowNum = 0;
  std::string Id;
  std::string ParentId;
};

// The subtree totals shown on items whose aggregate bit is set.
struct AggregatedStats {
  Duration Logged{0};
  int64_t Difficulty = 0;
  Duration Estimate{0};
};

// An item in a loaded tree. A node owns its children; Parent is a back-reference.
struct Tree : ItemFields {
  std::string Id;
  int64_t NumericId = 0;
  std::string Alias;
  Time TimerStarted = kUnsetTime;  // when the item's running timer started; unset when none runs
  Tree* Parent = nullptr;
  std::vector<std::unique_ptr<Tree>> Children;
  AggregatedStats Aggregated;
};

// An item prepared for the queue display. Owns its children like Tree.
struct DisplayTree : ItemFields {
  std::string Id;
  int64_t NumericId = 0;
  std::string Alias;
  DisplayTree* Parent = nullptr;
  std::vector<std::unique_ptr<DisplayTree>> Children;
  std::string Path;
};

// An address id with its full textual path.
struct Path {
  std::string Id;
  std::string Path;
};

// A numbered text reference collected while rendering a description.
struct TextRef {
  int64_t Num = 0;
  std::string Body;
};

// One row of the table refs.
struct RefRecord {
  int64_t Num = 0;
  std::string Body;
  Time CreatedAt = kUnsetTime;
  Time UpdatedAt = kUnsetTime;
};

// One row of the table estimators.
struct EstimatorRecord {
  std::string ModelType;  // "linear", "exp" or "quadratic"
  double Param1 = 0;
  double Param2 = 0;
  double Param3 = 0;
  Time CreatedAt = kUnsetTime;
};

// Difficulties and logged times in whole seconds, paired by position.
struct DiffVsLogged {
  std::vector<double> Difficulties;
  std::vector<double> LoggedSeconds;
};

struct EstDiffStat {
  int64_t Difficulty = 0;
  Duration Estimate{0};
};

// The data points of the statistics, read in one pass over the item table:
// (difficulty, estimate) of the items with the difficulty and estimate bits
// set; (priority, estimate), the priority in the Difficulty field, with the
// priority and estimate bits; (estimate, logged) in nanoseconds with the
// logged or the estimate bit; the difficulty and the logged time truncated
// to whole seconds with the logged or the difficulty bit. Each in the
// table's order.
struct StatsPoints {
  std::vector<EstDiffStat> EstimatesVsDifficulty;
  std::vector<EstDiffStat> EstimatesVsPriority;
  std::vector<std::pair<int64_t, int64_t>> EstimateVsLogged;
  vintu::DiffVsLogged DiffVsLogged;
};

// Pickers: `a` when `a` is set and `b` is not, `b` in every other case.
std::string PickString(const std::string& a, const std::string& b);
int64_t PickInt(int64_t a, int64_t b);
Status PickStatus(Status a, Status b);
Category PickCat(Category a, Category b);
Duration PickDuration(Duration a, Duration b);
Time PickTime(Time a, Time b);

}  // namespace vintu
