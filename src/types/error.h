// Errors as values: every operation returns a Result. The kinds callers
// branch on have named constructors and predicates, so callers and tests
// check the kind, not the text; the text is what users see.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace vintu {

enum class ErrorCode {
  kOther,
  kNoRows,
  kTaken,      // a unique value (an account's e-mail or key) is already stored
  kNonceUsed,  // a single-use nonce was seen before
  kMalformed,  // outside input does not follow its format
  kInterrupted,  // a termination signal (SIGHUP, SIGTERM) ended the wait for a child
  kOutOfRange,   // a duration or sum beyond 64-bit nanoseconds
  kDamaged,      // the database file is damaged or not a database
  kIO,           // a system call on a file, a directory or a stream failed
};

struct Error {
  ErrorCode code = ErrorCode::kOther;
  std::string text;  // shown verbatim wherever a message includes the error
};

template <class T = void>
using Result = std::expected<T, Error>;  // Result<> means "nothing or an error"

inline std::unexpected<Error> Fail(std::string text) {
  return std::unexpected(Error{ErrorCode::kOther, std::move(text)});
}

// Not found: a single-row lookup found nothing. Its text is "sql: no rows in
// result set"; NotFound gives the kind with another text.
Error NoRows();
inline Error NotFound(std::string text) { return Error{ErrorCode::kNoRows, std::move(text)}; }
inline bool IsNoRows(const Error& e) { return e.code == ErrorCode::kNoRows; }

// A duration, or a sum of durations, that does not fit a signed 64-bit
// nanosecond count: "duration out of range".
inline Error DurationOutOfRange() {
  return Error{ErrorCode::kOutOfRange, "duration out of range"};
}
inline bool IsOutOfRange(const Error& e) { return e.code == ErrorCode::kOutOfRange; }

// The database file is damaged (or not a database); `text` says which file
// and how, as users see it.
inline Error Damaged(std::string text) { return Error{ErrorCode::kDamaged, std::move(text)}; }
inline bool IsDamaged(const Error& e) { return e.code == ErrorCode::kDamaged; }

// Invalid input: outside input that does not follow its format.
inline Error InvalidInput(std::string text) {
  return Error{ErrorCode::kMalformed, std::move(text)};
}
inline bool IsInvalidInput(const Error& e) { return e.code == ErrorCode::kMalformed; }

// A failed system call (I/O), as ErrnoError words it.
inline bool IsIoError(const Error& e) { return e.code == ErrorCode::kIO; }

// A conflict with what is stored: a unique value already taken, or a
// single-use value seen before.
inline bool IsConflict(const Error& e) {
  return e.code == ErrorCode::kTaken || e.code == ErrorCode::kNonceUsed;
}

}  // namespace vintu

namespace vintu {

// A failed system call on a path, worded "open config.toml: permission
// denied"; its kind is kIO.
Error ErrnoError(std::string_view op, std::string_view path, int errnum);

}  // namespace vintu
