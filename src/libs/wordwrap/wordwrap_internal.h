// The steps of the word wrap, shared by the module's files and its tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "libs/wordwrap/wordwrap.h"

namespace vintu::libs::wordwrap {

inline constexpr std::string_view kResetCode = "\x1b[0m";
inline constexpr std::string_view kBoldCode = "\x1b[1m";
inline constexpr std::string_view kItalicCode = "\x1b[3m";
inline constexpr std::string_view kUnderlineCode = "\x1b[4m";

// True when `s` is exactly one of the four recognised codes.
bool isControlCode(std::string_view s);

// `text` split at "\n"; "" gives one empty piece, a trailing "\n" a final one.
std::vector<std::string_view> BreakIntoLines(std::string_view text);

// Appends `more` to `lines`.
void ConcatLines(std::vector<Line>* lines, std::vector<Line> more);

// Appends the words of `lines`' first line to the last line of `state` and
// adds the further lines as new lines. No lines: no change.
// REQUIRES: state->Lines is not empty when `lines` is not.
void MergeLines(WordWrapState* state, std::vector<Line> lines);

// REQUIRES: state->Lines is not empty.
void AddToLastLine(WordWrapState* state, std::string word);

// MaxLineLength - CurrentLineCount: -1 when the last line is exactly full.
int RemainingSpace(const WordWrapState& state, const WordWrapOpts& opts);

// `length` + CurrentLineCount.
int LookaheadCount(int length, const WordWrapState& state);

// `stripped` with every code inserted back at its Loc, in list order: the
// full word that FindControlCodes took apart.
std::string RestoreWord(std::string_view stripped, const std::vector<CCLoc>& codes);

// `word` with `cc` inserted at cc.Loc (at the end when Loc is past it).
std::string AddCCToLoc(std::string word, const CCLoc& cc);

// Records `cc` as the last style code.
void SetLastControlState(const CCLoc& cc, WordWrapState* state);

// Records every code in order, so the last one wins.
void SetControlStates(const std::vector<CCLoc>& codes, WordWrapState* state);

// Records every code but the resets, in order; true when any was recorded.
bool SetControlStatesExcludingReset(const std::vector<CCLoc>& codes, WordWrapState* state);

// The largest character boundary of `text` at or before byte `pos` (`pos`
// past the end gives text.size()): where a cut leaves whole UTF-8
// characters on both sides. A byte that starts no valid UTF-8 sequence
// counts as a character of its own, so for pure ASCII the result is `pos`.
// 0 when the first character ends after `pos`.
size_t CharBoundaryAtOrBefore(std::string_view text, size_t pos);

// `word` without a trailing reference mark ("[" digits "]", as the
// description renderer puts after every link), or `word` when it has none.
std::string_view WithoutReferenceMark(std::string_view word);

// True when `word` is a URL (IsURL) once a trailing reference mark is
// removed: a rendered link such as "https://example.com/a[3]" counts, so it
// is cut into pieces rather than hyphenated.
bool IsLinkWord(std::string_view word);

// True when a break leaving `remaining` bytes of room with `overflow` bytes
// over splits the word nearly in half: |remaining - overflow - 1| < tolerance.
bool IsRoughlySymmetricAboutLine(int remaining, int overflow, int tolerance);

}  // namespace vintu::libs::wordwrap
