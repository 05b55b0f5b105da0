// Word wrap for terminal text: breaks paragraphs into lines of at most a
// given number of bytes of visible text, hyphenating or cutting words that do
// not fit, and carries the bold, italic and underline codes across the breaks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vintu::libs::wordwrap {

// How words are placed; read only. Widths count bytes, not characters.
struct WordWrapOpts {
  int EndingWordTolerance = 0;      // only a longer word is hyphenated near its middle
  int HyphenatedWordTolerance = 0;  // a near-middle break needs an imbalance below this
  int BigWordDefinition = 0;        // a longer word is always hyphenated when it does not fit
  int MaxLineLength = 0;            // the longest line, in bytes of visible text; REQUIRES: >= 1
  bool TestsEnabled = false;        // WordWrap adds one diagnostic line per output line
};

// Paragraphs of item descriptions.
inline constexpr WordWrapOpts kDescriptionWrapOptions{4, 2, 25, 80, false};
// Event summaries of the calendar view.
inline constexpr WordWrapOpts kCalendarWWOpts{5, 2, 25, 40, false};

// One output line: its words, printed joined with single spaces.
using Line = std::vector<std::string>;

// The progress of one paragraph; starts zeroed.
struct WordWrapState {
  // Bytes used on the last line, one separator byte counted after every word
  // placed on it; 0 until the paragraph's first line is started.
  int CurrentLineCount = 0;
  // The last line's length with the word under consideration on it.
  int LookaheadCount = 0;
  std::string ControlCode;       // the style code recorded last
  bool ControlCodeOpen = false;  // false when that code is the reset, or none was recorded
  std::vector<Line> Lines;
};

// One recognised style code inside a word.
struct CCLoc {
  int Loc = 0;        // byte index of the code in the full word, codes included
  std::string CC;     // the four bytes of the code
  bool Open = false;  // false only for the reset

  bool operator==(const CCLoc&) const = default;
};

// A word with its recognised codes taken out.
struct StrippedWord {
  std::string Text;
  std::vector<CCLoc> Codes;  // by increasing Loc
};

struct WordWrapResult {
  std::string Text;  // every line's words joined with " ", each line ended by "\n"
  std::vector<Line> Lines;
  std::string Diagnostics;  // with TestsEnabled only; see WordWrap
};

// Wraps every paragraph of `input` (the pieces between "\n"; a trailing "\n"
// gives a final empty paragraph) on its own, with no style carried from one
// paragraph to the next; an empty paragraph gives an empty line. Words are
// the pieces between single spaces, so runs of spaces survive. Every line
// holds at most MaxLineLength bytes of visible text, a byte of text being any
// byte except those of a recognised code inside a word of 5 bytes or more.
// With TestsEnabled, appends to the result's Diagnostics "Line {}: {} {}\n" per line:
// its index from 0, whether its words joined with no separator (codes
// included) are longer than MaxLineLength, and that joined length. Logs
// "lines: {}" per paragraph at trace level.
WordWrapResult WordWrap(std::string_view input, const WordWrapOpts& opts);

// The lines of one paragraph, wrapped from a fresh state.
std::vector<Line> WordWrapParagraph(std::string_view paragraph, const WordWrapOpts& opts);

// Places `word` (no spaces) after the words already in `state`: on the last
// line when it fits, otherwise hyphenated, moved to a new line or cut into
// line-sized pieces as BreakWordOverLines and BreakIdentifierOverLines say.
// Records the word's codes in `state`.
void FormatWord(std::string_view word, WordWrapState* state, const WordWrapOpts& opts);

// Finds the recognised codes of `word`: ESC "[0m" (the reset), ESC "[1m",
// ESC "[3m" and ESC "[4m". Any other escape sequence is text. A word shorter
// than 5 bytes is returned whole with no codes, so a lone code is text. Logs
// "Reset CC." at trace level for every reset found.
StrippedWord FindControlCodes(std::string_view word);

// Cuts `stripped`, a word longer than the line or a URL that does not fit on
// the current one (a URL followed by a reference mark such as "[3]" counts),
// into pieces without hyphens. Returns lines whose first
// line goes on the end of the current one (the first
// MaxLineLength - CurrentLineCount bytes) and whose further lines are new
// lines: full lines of MaxLineLength bytes, then the rest. Each cut moves
// back to the nearest UTF-8 character boundary, so a piece may be a few
// bytes shorter and valid UTF-8 stays valid; only a character longer than
// MaxLineLength bytes is cut inside. When the current line is already full,
// nothing goes on it and the cut starts on a new line. An open style is
// closed at the end of each line and re-opened on the next; the word's own
// codes are dropped from the pieces and recorded in `state`. Sets
// CurrentLineCount for the last line.
std::vector<Line> BreakIdentifierOverLines(std::string_view stripped,
                                           const std::vector<CCLoc>& codes, WordWrapState* state,
                                           const WordWrapOpts& opts);

// Places `stripped`, a word that fits on a line of its own but not on the
// current one. Hyphenates it when it is longer than BigWordDefinition, or
// longer than EndingWordTolerance with the break near its middle: the
// current line gets the first part and "-" (and is then exactly full, or a
// few bytes short when the cut moves back to a UTF-8 character boundary), a
// new line the rest. Otherwise, and always when the current line has no
// room for even the hyphen, or has room for the hyphen but not for the
// word's first character beside it, moves the restored word whole to a new
// line. Returns lines as BreakIdentifierOverLines does; carries open styles
// across the break, records the word's codes in `state` and sets
// CurrentLineCount.
std::vector<Line> BreakWordOverLines(std::string_view stripped, const std::vector<CCLoc>& codes,
                                     WordWrapState* state, const WordWrapOpts& opts);

// True when `word` parses as an RFC 3986 URI reference with a non-empty
// scheme: "https://example.com" and "Note:" are URLs, "example.com/a" is not.
bool IsURL(std::string_view word);

}  // namespace vintu::libs::wordwrap
