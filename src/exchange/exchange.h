// The export format: a subtree of items as JSON, written by export and read
// by import. A document is {"format": "vintu-export", "version": 1,
// "items": [...]}; each item holds every stored field (times as RFC 3339 UTC
// or null when unset, durations in nanoseconds and in the duration syntax),
// its timer, whether it is queued, and its children in tree order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "types/error.h"
#include "types/time.h"
#include "types/tree_record.h"

namespace vintu::exchange {

inline constexpr int kFormatVersion = 1;

// One item with its subtree. Of Record, the address part (ids, number) is
// not written; Alias, the item fields, Message and the four times are.
struct ExchangeItem {
  TreeRecord Record;
  Time TimerOpened = kUnsetTime;
  Time TimerClosed = kUnsetTime;
  bool Queued = false;
  std::vector<ExchangeItem> Children;
};

// The document holding `items`, indented, ending in a line break. The
// duration texts are written in weeks and days of `week`.
std::string RenderExport(const std::vector<ExchangeItem>& items, const WorkWeek& week);

// The items of a document. Errors (IsInvalidInput): text that is not JSON
// ("invalid JSON: <parser's text>"), or a value that breaks the format,
// named by its JSON path ("$.items[0].children[1].status: expected one of
// Todo, Doing, Done, MissingStatus"). Members the format does not know are
// refused; missing members take their zero value; the duration texts are
// not read (the nanosecond counts are).
Result<std::vector<ExchangeItem>> ParseExport(std::string_view text);

// "2006-01-02T15:04:05Z"; null for the unset time (in RenderExport).
std::string FormatRfc3339(Time t);

// The time of "YYYY-MM-DDTHH:MM:SSZ"; none for any other text.
std::optional<Time> ParseRfc3339(std::string_view text);

}  // namespace vintu::exchange
