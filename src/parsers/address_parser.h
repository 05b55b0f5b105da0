// Address syntax: a typed address ("1/project/item", "vintu://you/1/item",
// "//you/1/item") split into its steps, each an alias or a number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "types/error.h"

namespace vintu::parsers {

// One step of an address: exactly one of S (an alias, including ".", ".."
// and the empty step) and I (a number) is set.
struct StringOrInt {
  std::optional<std::string> S;
  std::optional<int32_t> I;

  bool operator==(const StringOrInt&) const = default;
};

// A parsed address: its steps in path order, and whether it is resolved from
// the top of the address space rather than from a cursor.
struct Address {
  bool IsAbsolute = false;
  std::vector<StringOrInt> Clauses;

  bool operator==(const Address&) const = default;
};

// Parses `user_input` with the address expression, searched multi-line and
// unanchored at the start; the first (leftmost-first) match is used:
// - the prefix "vintu://" or "//" makes the address absolute;
// - the path is split at every "/"; an empty path gives one empty step;
// - a step that is a base-10 signed 32-bit integer (optional sign, digits
//   only) becomes a number, any other step an alias.
// So "a//b" and "///b" are absolute with the one step "b", "you//1" is
// absolute with the number 1, a text ending in a single "/" is one empty
// relative step, and "vintu:you" is one alias step. The expression always
// matches, so no error is returned in practice ("no matches" otherwise).
// Logs "idx: {}", "Match: {}" and "Appending as int" / "Appending as string"
// per step at debug level.
Result<Address> ParseAddress(std::string_view user_input);

}  // namespace vintu::parsers
