// Small helpers for the text of requests and answers: malformed-input
// errors, and the ASCII case-insensitive comparisons and blank trimming that
// header values and the calendar events' keys need.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "types/error.h"

namespace vintu::wire {

// A kMalformed error with `text`.
inline std::unexpected<Error> Malformed(std::string text) {
  return std::unexpected(Error{ErrorCode::kMalformed, std::move(text)});
}

// Whether `a` and `b` are equal when ASCII letters are compared without case.
inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

// `s` without leading and trailing spaces and tabs.
inline std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace vintu::wire
