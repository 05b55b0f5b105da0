// Errors as values: every operation returns a Result, and the database's
// "no rows" outcome is a distinct code that callers test with IsNoRows.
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

// A single-row lookup found nothing. Its text is "sql: no rows in result set".
Error NoRows();
inline bool IsNoRows(const Error& e) { return e.code == ErrorCode::kNoRows; }

}  // namespace vintu

namespace vintu {

// A failed system call on a path, worded "open config.toml: permission denied".
Error ErrnoError(std::string_view op, std::string_view path, int errnum);

}  // namespace vintu
