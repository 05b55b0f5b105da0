// Wrapping text paragraph by paragraph and word by word.
#include "libs/wordwrap/wordwrap.h"

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "libs/wordwrap/wordwrap_internal.h"
#include "logger/logger.h"

namespace vintu::libs::wordwrap {
namespace {

// Every separator ends a piece, so runs of separators give empty pieces and an empty text gives
// one empty piece: "a  b" on ' ' gives "a", "", "b". The pieces view `text`, which must outlive
// them.
std::vector<std::string_view> splitAt(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string_view::npos;
       at = text.find(separator, start)) {
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace

std::vector<std::string_view> BreakIntoLines(std::string_view text) { return splitAt(text, '\n'); }

void ConcatLines(std::vector<Line>* lines, std::vector<Line> more) {
  lines->insert(lines->end(), std::make_move_iterator(more.begin()),
                std::make_move_iterator(more.end()));
}

// Needs at least one line; FormatWord starts one whenever CurrentLineCount is 0.
void AddToLastLine(WordWrapState* state, std::string word) {
  state->Lines.back().push_back(std::move(word));
}

// The first returned line continues the current last line and the others are appended as new
// lines, so an empty first line adds nothing to the current one.
void MergeLines(WordWrapState* state, std::vector<Line> lines) {
  if (lines.empty()) return;
  for (std::string& word : lines.front()) AddToLastLine(state, std::move(word));
  state->Lines.insert(state->Lines.end(), std::make_move_iterator(lines.begin() + 1),
                      std::make_move_iterator(lines.end()));
}

// Goes negative once a line is exactly full: with MaxLineLength 10, a 10-byte word leaves a count
// of 11 and a remaining of -1.
int RemainingSpace(const WordWrapState& state, const WordWrapOpts& opts) {
  return opts.MaxLineLength - state.CurrentLineCount;
}

int LookaheadCount(int length, const WordWrapState& state) {
  return length + state.CurrentLineCount;
}

void FormatWord(std::string_view word, WordWrapState* state, const WordWrapOpts& opts) {
  StrippedWord stripped = FindControlCodes(word);
  const int length = static_cast<int>(stripped.Text.size());
  if (state->CurrentLineCount == 0) state->Lines.emplace_back();
  state->LookaheadCount = LookaheadCount(length, *state);
  logger::Tracef("word: {} ({}), stripped: {} ({}), lookahead: {}, current: {}", word, word.size(),
                 stripped.Text, length, state->LookaheadCount, state->CurrentLineCount);

  const bool too_long = length > opts.MaxLineLength;
  // The URL check runs only for a word that overflows the line, so uriparser is loaded only when a
  // wrap decision needs it.
  if (too_long || (state->LookaheadCount > opts.MaxLineLength && IsLinkWord(stripped.Text))) {
    logger::Tracef("Breaking identifier.");
    MergeLines(state, BreakIdentifierOverLines(stripped.Text, stripped.Codes, state, opts));
  } else if (state->LookaheadCount <= opts.MaxLineLength) {
    SetControlStates(stripped.Codes, state);
    AddToLastLine(state, RestoreWord(stripped.Text, stripped.Codes));
    // The extra 1 counts the space that separates this word from the next one.
    state->CurrentLineCount += length + 1;
  } else {
    std::vector<Line> lines = BreakWordOverLines(stripped.Text, stripped.Codes, state, opts);
    logger::Tracef("Got lines: {}", lines.size());
    MergeLines(state, std::move(lines));
  }
}

std::vector<Line> WordWrapParagraph(std::string_view paragraph, const WordWrapOpts& opts) {
  WordWrapState state;
  // Each paragraph starts from a fresh state, so no open style carries over.
  for (std::string_view word : splitAt(paragraph, ' ')) FormatWord(word, &state, opts);
  return std::move(state.Lines);
}

WordWrapResult WordWrap(std::string_view input, const WordWrapOpts& opts) {
  WordWrapResult result;
  for (std::string_view paragraph : BreakIntoLines(input)) {
    std::vector<Line> lines = WordWrapParagraph(paragraph, opts);
    logger::Tracef("lines: {}", lines.size());
    ConcatLines(&result.Lines, std::move(lines));
  }
  for (size_t i = 0; i < result.Lines.size(); ++i) {
    const Line& line = result.Lines[i];
    for (size_t w = 0; w < line.size(); ++w) {
      if (w > 0) result.Text.push_back(' ');
      result.Text.append(line[w]);
    }
    result.Text.push_back('\n');
    // The diagnostic length adds up word bytes, codes included, without the separating spaces.
    if (opts.TestsEnabled) {
      size_t joined = 0;
      for (const std::string& word : line) joined += word.size();
      const bool over = static_cast<int64_t>(joined) > opts.MaxLineLength;
      result.Diagnostics += fmt::format("Line {}: {} {}\n", i, over, joined);
    }
  }
  return result;
}

}  // namespace vintu::libs::wordwrap
