// Fuzzes the terminal word wrap. The input is wrapped with the program's two
// option sets, and its tail (after 4 bytes) with options taken from those
// bytes. Aborts when the wrapped text is not its lines joined, a paragraph is
// lost, a line holds more visible bytes than the line length, valid UTF-8
// whose characters all fit on a line comes out as invalid UTF-8, or (for
// text without escapes) any byte other than spaces, newlines and hyphens is
// lost, added or moved.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <utf8proc.h>

#include "libs/wordwrap/wordwrap.h"

namespace {

using vintu::libs::wordwrap::kCalendarWWOpts;
using vintu::libs::wordwrap::kDescriptionWrapOptions;
using vintu::libs::wordwrap::Line;
using vintu::libs::wordwrap::WordWrap;
using vintu::libs::wordwrap::WordWrapOpts;
using vintu::libs::wordwrap::WordWrapResult;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "wordwrap_fuzz: %s\n", what.c_str());
  std::abort();
}

bool isStyleCode(std::string_view s) {
  return s == "\x1b[0m" || s == "\x1b[1m" || s == "\x1b[3m" || s == "\x1b[4m";
}

// The bytes a terminal shows: `text` without the four style codes.
size_t visibleLength(std::string_view text) {
  size_t visible = 0;
  for (size_t i = 0; i < text.size();) {
    if (isStyleCode(text.substr(i, 4))) {
      i += 4;
    } else {
      ++visible;
      ++i;
    }
  }
  return visible;
}

// The byte length of the longest character of `text`, or 0 when `text` is
// not valid UTF-8.
size_t longestCharacter(std::string_view text) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  size_t longest = 0;
  for (size_t i = 0; i < text.size();) {
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t n =
        utf8proc_iterate(bytes + i, static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
    if (n <= 0) return 0;
    longest = std::max(longest, static_cast<size_t>(n));
    i += static_cast<size_t>(n);
  }
  return longest;
}

bool validUtf8(std::string_view text) { return text.empty() || longestCharacter(text) > 0; }

std::string withoutLayout(std::string_view text) {
  std::string kept;
  std::copy_if(text.begin(), text.end(), std::back_inserter(kept),
               [](char c) { return c != ' ' && c != '\n' && c != '-'; });
  return kept;
}

void check(std::string_view text, const WordWrapOpts& opts) {
  const WordWrapResult got = WordWrap(text, opts);

  std::string joined;
  for (const Line& line : got.Lines) {
    const std::string line_text = fmt::format("{}", fmt::join(line, " "));
    const size_t visible = visibleLength(line_text);
    if (visible > static_cast<size_t>(opts.MaxLineLength)) {
      fail(fmt::format("{} visible bytes on a line of {}: \"{}\"", visible, opts.MaxLineLength,
                       line_text));
    }
    joined += line_text;
    joined += '\n';
  }
  if (joined != got.Text) fail("the text is not the lines joined");

  // Only a character longer than a whole line may be cut inside.
  if (validUtf8(text) && longestCharacter(text) <= static_cast<size_t>(opts.MaxLineLength) &&
      !validUtf8(got.Text)) {
    fail(fmt::format("invalid UTF-8 in the text: \"{}\"", got.Text));
  }

  const size_t paragraphs = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  if (got.Lines.size() < paragraphs) fail("fewer lines than paragraphs");

  if (text.find('\x1b') == std::string_view::npos &&
      withoutLayout(text) != withoutLayout(got.Text)) {
    fail("the text of the words changed");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check(input, kDescriptionWrapOptions);
  check(input, kCalendarWWOpts);
  if (size >= 4) {
    const WordWrapOpts derived{data[0] % 32, data[1] % 8, data[2] % 64, 1 + data[3] % 100, false};
    check(input.substr(4), derived);
  }
  return 0;
}
