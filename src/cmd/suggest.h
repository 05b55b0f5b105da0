// Suggesting the command a mistyped word was meant to be.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vintu::cmd {

// The candidate closest to `word`: one that `word` is a prefix of, or one
// within two edits of it (a character inserted, deleted or changed, or two
// neighbours swapped), and fewer edits than `word` has
// characters (the fewest edits wins, then the earlier candidate). None when no candidate is that close, or when `word`
// is itself a candidate.
std::optional<std::string> Suggest(std::string_view word, const std::vector<std::string>& candidates);

}  // namespace vintu::cmd
