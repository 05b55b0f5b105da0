#include "libs/mdrenderer/source.h"

#include <algorithm>
#include <string>
#include <string_view>

#include <utf8proc.h>

namespace vintu::libs::mdrenderer {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isBlankOrEnd(std::string_view line, size_t i) {
  return i >= line.size() || line[i] == ' ' || line[i] == '\t';
}

// Returns the offset of the punctuation of the block quote or list marker at
// `i` in `line` and sets `length` to the marker's length; npos when there is
// no marker at `i`.
size_t markerAt(std::string_view line, size_t i, size_t* length) {
  char c = line[i];
  if (c == '>') {
    *length = 1;
    return i;
  }
  if ((c == '-' || c == '+' || c == '*') && isBlankOrEnd(line, i + 1)) {
    *length = 1;
    return i;
  }
  size_t j = i;
  while (j < line.size() && j - i < 9 && line[j] >= '0' && line[j] <= '9') ++j;
  if (j > i && j < line.size() && (line[j] == '.' || line[j] == ')') && isBlankOrEnd(line, j + 1)) {
    *length = j + 1 - i;
    return j;
  }
  return std::string_view::npos;
}

// The changes one line needs: indentation [cut_begin, cut_end) replaced by
// `spaces` spaces, and a backslash before the byte at `escape`.
struct LineEdit {
  size_t cut_begin = std::string_view::npos;
  size_t cut_end = 0;
  int spaces = 0;
  size_t escape = std::string_view::npos;

  bool Empty() const {
    return cut_begin == std::string_view::npos && escape == std::string_view::npos;
  }
};

// Walks the leading run of markers and indentation of `line`.
LineEdit limitLine(std::string_view line) {
  LineEdit edit;
  int column = 0;
  size_t run_begin = 0;  // where the indentation before the current position starts
  int run_column = 0;
  bool after_marker = false;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      column += line[i] == '\t' ? 4 : 1;
      ++i;
      continue;
    }
    size_t length = 0;
    size_t punct = markerAt(line, i, &length);
    if (punct == std::string_view::npos) break;
    if (column > kMaxMarkerColumn) {
      // A marker keeps the one blank that separates it from the one before.
      const int fewest = after_marker ? 1 : 0;
      if (edit.cut_begin == std::string_view::npos && i > run_begin &&
          run_column + fewest <= kMaxMarkerColumn) {
        edit.cut_begin = run_begin;
        edit.cut_end = i;
        edit.spaces = kMaxMarkerColumn - run_column;
        column = kMaxMarkerColumn;
      } else {
        edit.escape = punct;
        return edit;
      }
    }
    column += static_cast<int>(length);
    i += length;
    run_begin = i;
    run_column = column;
    after_marker = true;
  }
  return edit;
}

void appendEdited(std::string_view line, const LineEdit& edit, std::string* out) {
  size_t done = 0;
  if (edit.cut_begin != std::string_view::npos) {
    out->append(line.substr(0, edit.cut_begin)).append(static_cast<size_t>(edit.spaces), ' ');
    done = edit.cut_end;
  }
  if (edit.escape != std::string_view::npos) {
    out->append(line.substr(done, edit.escape - done)).push_back('\\');
    done = edit.escape;
  }
  out->append(line.substr(done));
}

bool isKeptAscii(unsigned char c) {
  return (c >= 0x20 && c < 0x7f) || c == '\t' || c == '\n' || c == '\r';
}

// The length of the character at byte `i` of `text` (1 for a byte that
// starts no valid UTF-8 sequence), and whether it may stay as it is.
size_t characterAt(std::string_view text, size_t i, bool* keep) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) {
    *keep = isKeptAscii(c);
    return 1;
  }
  utf8proc_int32_t cp = 0;
  const utf8proc_ssize_t n =
      utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                       static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
  // C1 controls are the only control characters past ASCII.
  *keep = n > 0 && (cp < 0x80 || cp > 0x9f);
  return n > 0 ? static_cast<size_t>(n) : 1;
}

// The end of the line that starts at `start`: the next "\r" or "\n", or the
// end of `source`. `next_cr` caches the next "\r" at or after `start`.
size_t lineEnd(std::string_view source, size_t start, size_t* next_cr) {
  if (*next_cr != std::string_view::npos && *next_cr < start) *next_cr = source.find('\r', start);
  const size_t end = std::min(source.find('\n', start), *next_cr);
  return end == std::string_view::npos ? source.size() : end;
}

}  // namespace

std::string_view LimitNesting(std::string_view source, std::string* storage) {
  bool edited = false;
  size_t copied = 0;  // bytes of `source` already in *storage
  size_t start = 0;
  size_t next_cr = source.find('\r');
  while (start < source.size()) {
    const size_t end = lineEnd(source, start, &next_cr);
    const std::string_view line = source.substr(start, end - start);
    const LineEdit edit = limitLine(line);
    if (!edit.Empty()) {
      if (!edited) {
        storage->clear();
        storage->reserve(source.size());
        edited = true;
      }
      storage->append(source.substr(copied, start - copied));
      appendEdited(line, edit, storage);
      copied = end;
    }
    start = end;
    while (start < source.size() && (source[start] == '\r' || source[start] == '\n')) ++start;
  }
  if (!edited) return source;
  storage->append(source.substr(copied));
  return *storage;
}

namespace {

// The fence a line opens or closes: "```" or "~~~" (or longer) after at most
// three spaces; "" for any other line.
std::string_view fenceOf(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && i < 3 && line[i] == ' ') ++i;
  if (i >= line.size() || (line[i] != '`' && line[i] != '~')) return {};
  const char mark = line[i];
  size_t n = i;
  while (n < line.size() && line[n] == mark) ++n;
  return n - i >= 3 ? line.substr(i, n - i) : std::string_view();
}

bool isBlank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// The length of the first piece of `line` when it is cut to at most `limit`
// bytes: up to its last space within the limit, or else to the last
// character boundary. REQUIRES: line.size() > limit.
size_t firstPiece(std::string_view line, size_t limit) {
  size_t space = line.rfind(' ', limit);
  if (space != std::string_view::npos && space > 0) return space;
  size_t cut = limit;
  while (cut > 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

}  // namespace

std::string_view LimitParagraphs(std::string_view source, std::string* storage) {
  if (source.size() <= kMaxRunBytes) return source;
  std::string out;
  bool edited = false;
  size_t run = 0;           // bytes of the current run of non-blank lines
  std::string_view fence;   // the open fence, "" outside one
  size_t start = 0;
  while (start < source.size()) {
    size_t end = source.find('\n', start);
    end = end == std::string_view::npos ? source.size() : end + 1;
    std::string_view line = source.substr(start, end - start);
    start = end;
    if (!fence.empty()) {
      std::string_view closing = fenceOf(line);
      if (!closing.empty() && closing[0] == fence[0] && closing.size() >= fence.size() &&
          isBlank(line.substr(line.find(closing) + closing.size()))) {
        fence = {};
      }
      out.append(line);
      continue;
    }
    if (isBlank(line)) {
      run = 0;
      out.append(line);
      continue;
    }
    if (std::string_view opening = fenceOf(line);
        !opening.empty() && (opening[0] == '~' || line.find('`', line.find(opening) + opening.size()) ==
                                                      std::string_view::npos)) {
      fence = opening;
      run = 0;
      out.append(line);
      continue;
    }
    const bool breakable = line[0] != ' ' && line[0] != '\t' && line.find('|') == std::string_view::npos;
    if (run > 0 && run + line.size() > kMaxRunBytes && breakable) {
      out.append("\n");
      edited = true;
      run = 0;
    }
    while (breakable && line.size() > kMaxRunBytes) {
      size_t piece = firstPiece(line, kMaxRunBytes - 1);  // and its line end
      out.append(line.substr(0, piece));
      out.append("\n\n");
      edited = true;
      line.remove_prefix(piece);
      while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    }
    out.append(line);
    run += line.size();
  }
  if (!edited) return source;
  *storage = std::move(out);
  return *storage;
}

std::string_view CleanSource(std::string_view markdown, std::string* storage) {
  if (markdown.starts_with(kByteOrderMark)) markdown.remove_prefix(kByteOrderMark.size());
  size_t i = 0;
  bool keep = true;
  while (i < markdown.size()) {
    if (isKeptAscii(static_cast<unsigned char>(markdown[i]))) {
      ++i;
      continue;
    }
    const size_t n = characterAt(markdown, i, &keep);
    if (!keep) break;
    i += n;
  }
  if (i == markdown.size()) return markdown;

  storage->assign(markdown.substr(0, i));
  while (i < markdown.size()) {
    const size_t n = characterAt(markdown, i, &keep);
    storage->append(keep ? markdown.substr(i, n) : kReplacement);
    i += n;
  }
  return *storage;
}

SourceLines::SourceLines(std::string_view source) : source_(source) {
  starts_.push_back(0);
  for (size_t i = 0; i < source.size(); ++i) {
    if (source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n') ++i;
    if (source[i] == '\n' || source[i] == '\r') starts_.push_back(i + 1);
  }
}

char SourceLines::At(int line, int column) const {
  if (line < 1 || column < 1 || static_cast<size_t>(line) > starts_.size()) return '\0';
  size_t offset = starts_[static_cast<size_t>(line) - 1] + static_cast<size_t>(column) - 1;
  return offset < source_.size() ? source_[offset] : '\0';
}

}  // namespace vintu::libs::mdrenderer
