#include "libs/textbox/terminal_text.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <utf8proc.h>

namespace vintu::libs::textbox {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kSpaces = "        ";
static_assert(kTabWidth <= static_cast<int>(kSpaces.size()));

// One shown character (or one space of an expanded tab), a run of printable
// ASCII characters (one column each, which callers may split), or one SGR
// sequence.
struct Glyph {
  std::string_view bytes;
  int width = 0;
  bool sgr = false;
  bool run = false;
};

bool isPrintableAscii(char c) { return c >= 0x20 && c < 0x7f; }

// Returns the length of the CSI sequence (ESC '[' parameters intermediates
// final) at the start of `text`, or 0 when `text` does not start with one.
size_t csiLength(std::string_view text) {
  if (text.size() < 3 || text[0] != '\x1b' || text[1] != '[') return 0;
  size_t i = 2;
  while (i < text.size() && text[i] >= 0x30 && text[i] <= 0x3f) ++i;
  while (i < text.size() && text[i] >= 0x20 && text[i] <= 0x2f) ++i;
  if (i < text.size() && text[i] >= 0x40 && text[i] <= 0x7e) return i + 1;
  return 0;
}

// Calls `emit` with each glyph of `line` in its shown form. "\n" is a control
// character here; callers split lines before.
template <class Emit>
void forEachGlyph(std::string_view line, Emit&& emit) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(line.data());
  int column = 0;
  size_t i = 0;
  while (i < line.size()) {
    if (isPrintableAscii(line[i])) {
      size_t end = i + 1;
      while (end < line.size() && isPrintableAscii(line[end])) ++end;
      const int width = static_cast<int>(end - i);
      emit(Glyph{line.substr(i, end - i), width, false, true});
      column += width;
      i = end;
      continue;
    }
    if (size_t csi = csiLength(line.substr(i)); csi > 0) {
      if (line[i + csi - 1] == 'm') emit(Glyph{line.substr(i, csi), 0, true});
      i += csi;
      continue;
    }
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t n =
        utf8proc_iterate(bytes + i, static_cast<utf8proc_ssize_t>(line.size() - i), &cp);
    if (n <= 0) {
      emit(Glyph{kReplacement, 1, false});
      ++column;
      ++i;
      continue;
    }
    if (cp == '\t') {
      for (int pad = kTabWidth - column % kTabWidth; pad > 0; --pad, ++column) {
        emit(Glyph{kSpaces.substr(0, 1), 1, false});
      }
    } else if (utf8proc_category(cp) == UTF8PROC_CATEGORY_CC) {
      emit(Glyph{kReplacement, 1, false});
      ++column;
    } else {
      int width = utf8proc_charwidth(cp);
      emit(Glyph{line.substr(i, static_cast<size_t>(n)), width, false});
      column += width;
    }
    i += static_cast<size_t>(n);
  }
}

// True when every parameter of the SGR sequence is 0 or empty, which turns
// every style off.
bool isReset(std::string_view sgr) {
  std::string_view params = sgr.substr(2, sgr.size() - 3);
  for (char c : params) {
    if (c != '0' && c != ';') return false;
  }
  return true;
}

// The SGR sequences in effect since the last reset, in order.
class StyleState {
 public:
  void Apply(std::string_view sgr) {
    if (isReset(sgr)) {
      open_.clear();
    } else {
      open_.push_back(sgr);
    }
  }
  void Reopen(std::string& line) const {
    for (std::string_view s : open_) line.append(s);
  }
  void Close(std::string& line) const {
    if (!open_.empty()) line.append(kReset);
  }

 private:
  std::vector<std::string_view> open_;
};

// Calls `on_line(line, width)` for each piece of one source line, carrying
// `styles`; `current` is the buffer the pieces are built in.
template <class OnLine>
void wrapLine(std::string_view line, int limit, StyleState& styles, std::string& current,
              OnLine& on_line) {
  current.clear();
  styles.Reopen(current);
  int width = 0;
  auto breakLine = [&] {
    styles.Close(current);
    on_line(std::string_view(current), width);
    current.clear();
    styles.Reopen(current);
    width = 0;
  };
  forEachGlyph(line, [&](const Glyph& g) {
    if (g.sgr) {
      current.append(g.bytes);
      styles.Apply(g.bytes);
      return;
    }
    if (g.run && limit > 0) {
      std::string_view rest = g.bytes;
      while (!rest.empty()) {
        if (width >= limit) breakLine();
        const size_t take = std::min(rest.size(), static_cast<size_t>(limit - width));
        current.append(rest.substr(0, take));
        width += static_cast<int>(take);
        rest.remove_prefix(take);
      }
      return;
    }
    if (limit > 0 && width > 0 && width + g.width > limit) breakLine();
    current.append(g.bytes);
    width += g.width;
  });
  styles.Close(current);
  on_line(std::string_view(current), width);
}

}  // namespace

int DisplayWidth(std::string_view line) {
  int width = 0;
  forEachGlyph(line, [&](const Glyph& g) { width += g.width; });
  return width;
}

void ForEachWrappedLine(std::string_view text, int limit,
                        const std::function<void(std::string_view line, int width)>& on_line) {
  StyleState styles;
  std::string current;
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    wrapLine(text.substr(start, end == std::string_view::npos ? end : end - start), limit, styles,
             current, on_line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

std::vector<std::string> WrapLines(std::string_view text, int limit) {
  std::vector<std::string> out;
  ForEachWrappedLine(text, limit, [&](std::string_view line, int) { out.emplace_back(line); });
  return out;
}

std::string Truncate(std::string_view line, int width) {
  std::string out;
  StyleState styles;
  int used = 0;
  bool full = false;
  forEachGlyph(line, [&](const Glyph& g) {
    if (full) return;
    if (g.sgr) {
      out.append(g.bytes);
      styles.Apply(g.bytes);
      return;
    }
    if (used + g.width > width) {
      // A run of one-column characters gives what fits of it.
      if (g.run) out.append(g.bytes.substr(0, static_cast<size_t>(width - used)));
      full = true;
      return;
    }
    out.append(g.bytes);
    used += g.width;
  });
  styles.Close(out);
  return out;
}

}  // namespace vintu::libs::textbox
