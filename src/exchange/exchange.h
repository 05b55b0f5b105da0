// The export format: a subtree of items as JSON, written by export and read
// by import. A document is {"format": "vintu-export", "version": 1,
// "items": [...]}; each item holds every stored field (times as RFC 3339 UTC
// or null when unset, durations in nanoseconds and in the duration syntax),
// its timer, whether it is queued, and its children in tree order.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "types/error.h"
#include "types/time.h"
#include "types/tree_record.h"

namespace vintu::exchange {

inline constexpr char kFormatName[] = "vintu-export";
inline constexpr int kFormatVersion = 1;

// The deepest nesting of items a document may hold: the top items are at
// level 1. It is the nesting the description renderer shows (what lies
// deeper is plain text there).
inline constexpr int kMaxDepth = 256;

// One item with its subtree. Of Record, the address part (ids, number) is
// not written; Alias, the item fields, Message and the four times are.
struct ExchangeItem {
  TreeRecord Record;
  Time TimerOpened = kUnsetTime;
  Time TimerClosed = kUnsetTime;
  bool Queued = false;
  std::vector<ExchangeItem> Children;
};

// What a document holds of an item besides its record.
struct ItemExtras {
  int Depth = 1;  // 1 for a top item, one more than its parent's for a child
  Time TimerOpened = kUnsetTime;
  Time TimerClosed = kUnsetTime;
  bool Queued = false;
};

// A document's items in document order, each followed by its subtree: the
// records of the items, and beside each (at the same index) its extras.
struct ItemList {
  std::vector<TreeRecord> Records;
  std::vector<ItemExtras> Extras;
};

// Writes a document as its items come, without holding it whole: the text
// goes to the sink in pieces of about kChunkBytes. Items are added in
// document order (depth first, each followed by its subtree), each with its
// depth: 1 for a top item, one more than its parent's for a child. The
// duration texts are written in weeks and days of `week`.
class ExportWriter {
 public:
  using Sink = std::function<Result<>(std::string_view)>;
  static constexpr size_t kChunkBytes = 1 << 20;

  ExportWriter(const WorkWeek& week, Sink sink);

  // Writes `item` at `depth`, without its Children (they are added as items
  // of their own). Errors: a depth below 1 or more than one below the
  // previous item's; the sink's error, after which every call returns it.
  Result<> Add(const ExchangeItem& item, int depth);
  // The same for an item of an ItemList, at the depth of its extras.
  Result<> Add(const TreeRecord& record, const ItemExtras& extras);
  // Closes the document and hands the rest to the sink.
  Result<> Finish();

 private:
  void closeItem();
  Result<> flush();

  WorkWeek week_;
  Sink sink_;
  std::string out_;
  int open_ = 0;  // the depth of the last item added, whose children may follow
  // For the top array (0) and the children of each open item (1..open_):
  // whether an element was written.
  std::vector<bool> started_;
  std::optional<Error> error_;
};

// The document holding `items`, indented, ending in a line break: what
// ExportWriter writes of them.
std::string RenderExport(const std::vector<ExchangeItem>& items, const WorkWeek& week);
std::string RenderExport(const ItemList& items, const WorkWeek& week);

// The items of a document. Errors (IsInvalidInput): text that is not JSON
// ("invalid JSON: <parser's text>"), or a value that breaks the format,
// named by its JSON path ("$.items[0].children[1].status: expected one of
// Todo, Doing, Done, MissingStatus"): a wrong type, a number out of its
// range (priority, difficulty and flags are 0 or more),
// an unknown status, category or member, a time that is not RFC 3339 UTC,
// or items nested deeper than kMaxDepth. Missing members take their zero
// value; the duration texts are not read (the nanosecond counts are).
Result<ItemList> ParseExport(std::string_view text);

// How many items `items` hold, their subtrees included.
int64_t Count(const std::vector<ExchangeItem>& items);

// "2006-01-02T15:04:05Z"; null for the unset time (in RenderExport).
std::string FormatRfc3339(Time t);

// The time of "YYYY-MM-DDTHH:MM:SSZ"; none for any other text.
std::optional<Time> ParseRfc3339(std::string_view text);

}  // namespace vintu::exchange
