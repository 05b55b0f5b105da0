// How an account workflow ends when its command reports a fatal log line
// and exits with status 1. The workflow returns it; the handler logs it,
// after every secret the workflow held has been released and wiped.
#pragma once

#include <expected>
#include <string>
#include <utility>

#include "types/error.h"

namespace vintu::interactions::auth {

struct Fatal {
  std::string Message;  // the fatal line's message
  Error Cause;          // attached as "error" when its text is not empty
};

template <class T>
using OrFatal = std::expected<T, Fatal>;

inline std::unexpected<Fatal> Fatally(std::string message, Error cause = {}) {
  return std::unexpected(Fatal{std::move(message), std::move(cause)});
}

}  // namespace vintu::interactions::auth
