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
// When nothing is replaced the result is a view of `markdown` itself;
// otherwise the text is built in `*storage` and the result views it.
std::string_view CleanSource(std::string_view markdown, std::string* storage);

// The last column of a line (a tab counts 4) at which a block quote or list
// marker opens a container; blocks nest at most this deep.
inline constexpr int kMaxMarkerColumn = 149;

// Returns `source` with the leading run of markers ("> ", "- ", "+ ", "* ",
// "1. ", "1) ") and indentation of each line kept within kMaxMarkerColumn:
// indentation that would put a marker past it is cut so that the marker
// starts at kMaxMarkerColumn (a list item nested deeper by indentation
// becomes a sibling of the deepest one), and a marker that starts past it
// even so has a backslash put before its punctuation, which then shows as
// itself in text and opens nothing. Indentation before text is kept. The
// parser's work per line grows with the depth of the open blocks; with the
// bound it is linear in the text. When no line changes the result is a
// view of `source` itself; otherwise the text is built in `*storage` and
// the result views it.
std::string_view LimitNesting(std::string_view source, std::string* storage);

// The most bytes of consecutive non-blank lines (a paragraph's source, at
// most) that the parser gets as one piece. Its inline pass takes time that
// grows with the product of a paragraph's links and its pending emphasis
// delimiters; pieces this short keep that small.
inline constexpr size_t kMaxRunBytes = 16 * 1024;

// Returns `source` with every run of non-blank lines longer than
// kMaxRunBytes, outside fenced code blocks, cut into pieces of at most that
// many bytes, so that the parser's work is linear in the text: a blank line
// is put before a line that starts a new piece when the line starts with
// neither a space, a tab nor a "|" (which would make an indented code block
// or cut a table), and a line longer than kMaxRunBytes is cut at its last
// space within the limit (or else at a character boundary), the rest
// following after a blank line. Texts whose paragraphs are all shorter are
// untouched. When no line changes the result is a view of `source` itself;
// otherwise the text is built in `*storage` and the result views it.
std::string_view LimitParagraphs(std::string_view source, std::string* storage);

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
