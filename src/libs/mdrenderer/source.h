// The Markdown source as the renderer gives it to the parser: valid UTF-8
// without control characters, so that rendered text carries no byte that a
// terminal would act on, and read back by the parser's line and column.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vintu::libs::mdrenderer {

// Returns `markdown` without a leading byte-order mark and with every
// invalid UTF-8 byte and every control character other than tab, line feed
// and carriage return (NUL, ESC, DEL, C1 controls...) replaced by U+FFFD.
std::string CleanSource(std::string_view markdown);

// Columns of a line (a tab counts 4) after which no block quote or list
// marker opens a container.
inline constexpr int kMaxContainerColumn = 100;

// Returns `source` with a backslash put before the punctuation of the first
// block quote or list marker ("> ", "- ", "+ ", "* ", "1. ", "1) ") that
// starts at or after kMaxContainerColumn in its line's leading run of
// markers and indentation. Escaped, the punctuation shows as itself in text
// and opens nothing, so blocks nest at most about kMaxContainerColumn deep.
// The parser's work per line grows with the depth of the open blocks, so
// without the bound 1 MiB of nested markers and lines takes minutes.
std::string LimitNesting(std::string_view source);

// The bytes of a source by 1-based line and column, as the parser numbers
// them: lines end at "\n", "\r\n" or "\r", and a column counts bytes.
class SourceLines {
 public:
  // REQUIRES: `source` outlives this object.
  explicit SourceLines(std::string_view source);

  // Returns the byte at `line`, `column`, or '\0' when there is none.
  char At(int line, int column) const;

 private:
  std::string_view source_;
  std::vector<size_t> starts_;  // offset of each line's first byte
};

}  // namespace vintu::libs::mdrenderer
