#include "libs/mdrenderer/source.h"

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

// Appends `line` to `out`, escaping its first marker past kMaxContainerColumn.
void appendLimited(std::string_view line, std::string& out) {
  int column = 0;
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
    if (column >= kMaxContainerColumn) {
      out.append(line.substr(0, punct)).append("\\").append(line.substr(punct));
      return;
    }
    column += static_cast<int>(length);
    i += length;
  }
  out.append(line);
}

}  // namespace

std::string LimitNesting(std::string_view source) {
  std::string out;
  out.reserve(source.size());
  size_t start = 0;
  while (start < source.size()) {
    size_t end = source.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = source.size();
    appendLimited(source.substr(start, end - start), out);
    size_t next = end;
    while (next < source.size() && (source[next] == '\r' || source[next] == '\n')) ++next;
    out.append(source.substr(end, next - end));
    start = next;
  }
  return out;
}

std::string CleanSource(std::string_view markdown) {
  if (markdown.starts_with(kByteOrderMark)) markdown.remove_prefix(kByteOrderMark.size());
  std::string out;
  out.reserve(markdown.size());
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(markdown.data());
  size_t i = 0;
  while (i < markdown.size()) {
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t n =
        utf8proc_iterate(bytes + i, static_cast<utf8proc_ssize_t>(markdown.size() - i), &cp);
    if (n <= 0) {
      out.append(kReplacement);
      ++i;
      continue;
    }
    bool allowed_control = cp == '\t' || cp == '\n' || cp == '\r';
    if (!allowed_control && utf8proc_category(cp) == UTF8PROC_CATEGORY_CC) {
      out.append(kReplacement);
    } else {
      out.append(markdown.substr(i, static_cast<size_t>(n)));
    }
    i += static_cast<size_t>(n);
  }
  return out;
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
