// Item timers: one row per item in the intervals table, holding the opening
// and closing times of the item's single timer (the unset time when not set).
#pragma once

#include "localdb/database_layer.h"

#include <string>
#include <string_view>
#include <vector>

#include "dbutils/transaction.h"
#include "types/error.h"
#include "types/time.h"

namespace vintu::store::intervals {

// One row of the intervals table. Both times are kUnsetTime when not set.
struct IntervalRecord {
  std::string Id;
  Time OpeningInterval = kUnsetTime;
  Time ClosingInterval = kUnsetTime;
};

// Inserts the row (`id`, unset, unset). Errors: the row exists already
// (UNIQUE constraint), or any other store error.
Result<> CreateInterval(const dbutils::WriteTx& tx, std::string_view id);

// Inserts the rows of `timers`, many to a statement. Errors:
// a row that exists already (UNIQUE constraint); database errors.
Result<> CreateIntervals(const dbutils::WriteTx& tx, const std::vector<IntervalRecord>& timers);

// The timer rows of `ids`, in no particular order; ids without a row are
// absent. The ids are bound as one parameter. Errors: an id that is not
// valid UTF-8; database errors.
Result<std::vector<IntervalRecord>> ListIntervals(const dbutils::Tx& tx,
                                                  const std::vector<std::string>& ids);

// Returns the timer row of `id`, creating it unset when it does not exist.
// Errors: "could not create intervals on item" when the row is missing and
// cannot be inserted; any other read failure unchanged.
Result<IntervalRecord> GetInterval(const dbutils::WriteTx& tx, std::string_view id);

// Starts the timer of `id` now (restarting it when it already runs), creating
// the row first if needed. Writes opening_interval in whole Unix seconds.
// Errors: "cannot set opening interval when closing interval is set" (nothing
// written); the errors of GetInterval; store errors.
Result<> SetOpeningInterval(const dbutils::WriteTx& tx, std::string_view id);

// Stops the timer of `id` and returns the time since the start of the second
// in which it was opened: at least the true elapsed time and less than one
// second more. Writes closing_interval (now, in whole Unix seconds). On a
// closed timer it closes again and returns the time since the same opening.
// Errors: "no opening interval" when the timer was never opened (nothing
// written); the errors of GetInterval; store errors.
Result<Duration> SetClosingInterval(const dbutils::WriteTx& tx, std::string_view id);

// The rows among `ids` whose timer runs (opened and not closed), in no
// particular order. The ids are bound as one parameter. Errors: an id that
// is not valid UTF-8; database errors.
Result<std::vector<IntervalRecord>> ListRunning(const dbutils::Tx& tx,
                                                const std::vector<std::string>& ids);

// Sets both times of `id` to unset. A missing row is not an error and is not
// created. Logs "Zero time: <seconds> <text>" at debug level.
Result<> ClearIntervals(const dbutils::WriteTx& tx, std::string_view id);

}  // namespace vintu::store::intervals
