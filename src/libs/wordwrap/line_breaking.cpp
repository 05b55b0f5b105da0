// Breaking a word that does not fit on the current line: hyphenating it,
// moving it to the next line, or cutting it into line-sized pieces.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <utf8proc.h>

#include "libs/wordwrap/wordwrap.h"
#include "libs/wordwrap/wordwrap_internal.h"
#include "logger/logger.h"

namespace vintu::libs::wordwrap {
namespace {

bool endsWithReset(const std::vector<CCLoc>& codes) { return !codes.empty() && !codes.back().Open; }

// Closes the open style of the last line, which is exactly full, by attaching
// the reset to its last word: a word of its own would add a separator byte.
void closeFullLine(WordWrapState* state) {
  if (state->Lines.empty()) state->Lines.emplace_back();
  Line& line = state->Lines.back();
  if (line.empty()) line.emplace_back();
  line.back().append(kResetCode);
}

// The length of the piece of `text` that goes into `room` bytes: whole
// characters only, unless that leaves nothing for a line that is otherwise
// empty (a character longer than the whole line), which is then cut inside
// so that every piece makes progress and every line stays within its length.
size_t pieceLength(std::string_view text, size_t room, bool line_empty) {
  const size_t length = CharBoundaryAtOrBefore(text, room);
  return length == 0 && line_empty ? std::min(room, text.size()) : length;
}

// The last piece of a cut word, re-opening the style that is open.
std::string finalPiece(std::string_view piece, std::string_view word,
                       const std::vector<CCLoc>& codes, const WordWrapState& state) {
  if (!state.ControlCodeOpen) return std::string(piece);
  if (!endsWithReset(codes)) return fmt::format("{}{}", state.ControlCode, piece);
  if (!IsLinkWord(word)) return fmt::format("{}{}{}", state.ControlCode, piece, kResetCode);
  // A link keeps its reference mark after the reset (a URL without one, its
  // last three bytes), or the whole character that part starts in; a shorter
  // piece gets the reset in front.
  const size_t mark = word.size() - WithoutReferenceMark(word).size();
  const size_t unstyled = mark > 0 ? mark : 3;
  const size_t styled =
      piece.size() >= unstyled ? CharBoundaryAtOrBefore(piece, piece.size() - unstyled) : 0;
  return fmt::format("{}{}{}{}", state.ControlCode, piece.substr(0, styled), kResetCode,
                     piece.substr(styled));
}

}  // namespace

size_t CharBoundaryAtOrBefore(std::string_view text, size_t pos) {
  if (pos >= text.size()) return text.size();
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  size_t boundary = 0;
  while (boundary < pos) {
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(
        bytes + boundary, static_cast<utf8proc_ssize_t>(text.size() - boundary), &cp);
    const size_t next = boundary + (n > 0 ? static_cast<size_t>(n) : 1);
    if (next > pos) break;
    boundary = next;
  }
  return boundary;
}

bool IsRoughlySymmetricAboutLine(int remaining, int overflow, int tolerance) {
  return std::abs(remaining - overflow - 1) < tolerance;
}

std::vector<Line> BreakIdentifierOverLines(std::string_view stripped,
                                           const std::vector<CCLoc>& codes, WordWrapState* state,
                                           const WordWrapOpts& opts) {
  const size_t max_length = static_cast<size_t>(std::max(opts.MaxLineLength, 1));
  const int remaining = RemainingSpace(*state, opts);
  // A first character wider than the room left on a started line leaves an
  // empty first piece, as when the line has no room at all.
  const size_t first_length = pieceLength(stripped, static_cast<size_t>(std::max(remaining, 0)),
                                          state->CurrentLineCount == 0);
  std::string_view first = stripped.substr(0, first_length);
  logger::Tracef("Ending of first line: {}", first);
  const bool did_set = SetControlStatesExcludingReset(codes, state);

  std::vector<Line> lines(1);
  const bool styled = !codes.empty() && state->ControlCodeOpen;
  if (remaining < 0) {
    // The line is full: the cut starts on the next line.
    if (styled) closeFullLine(state);
  } else if (!styled) {
    lines[0].emplace_back(first);
  } else if (did_set) {
    lines[0].push_back(fmt::format("{}{}{}", state->ControlCode, first, kResetCode));
  } else {
    lines[0].push_back(fmt::format("{}{}", first, kResetCode));
  }

  std::string_view rest = stripped.substr(first_length);
  logger::Tracef("Remaining word: {}", rest);
  while (rest.size() > max_length) {
    const size_t take_length = pieceLength(rest, max_length, true);
    std::string_view take = rest.substr(0, take_length);
    logger::Tracef("Take: {}", take);
    lines.push_back({state->ControlCodeOpen
                         ? fmt::format("{}{}{}", state->ControlCode, take, kResetCode)
                         : std::string(take)});
    rest.remove_prefix(take_length);
  }
  if (rest.empty()) {
    state->CurrentLineCount += static_cast<int>(first_length) + 1;
  } else {
    lines.push_back({finalPiece(rest, stripped, codes, *state)});
    state->CurrentLineCount = static_cast<int>(rest.size()) + 1;
  }
  SetControlStates(codes, state);
  return lines;
}

std::vector<Line> BreakWordOverLines(std::string_view stripped, const std::vector<CCLoc>& codes,
                                     WordWrapState* state, const WordWrapOpts& opts) {
  const int remaining = RemainingSpace(*state, opts);
  logger::Tracef("Remaining space: {}", remaining);
  const int length = static_cast<int>(stripped.size());
  const int overflow = length - remaining;
  logger::Tracef("Overflow: {}", overflow);
  const bool hyphenate =
      (length > opts.EndingWordTolerance &&
       IsRoughlySymmetricAboutLine(remaining, overflow, opts.HyphenatedWordTolerance)) ||
      length > opts.BigWordDefinition;

  // The cut falls on a character boundary. With no room for the hyphen, or
  // room for the hyphen but not for the word's first character beside it,
  // the word moves whole; a lone hyphen is left only on a line with exactly
  // one byte of room.
  const size_t cut =
      remaining >= 1 ? CharBoundaryAtOrBefore(stripped, static_cast<size_t>(remaining - 1)) : 0;
  if (hyphenate && remaining >= 1 && (cut > 0 || remaining == 1)) {
    std::string first(stripped.substr(0, cut));
    std::string second(stripped.substr(cut));
    const bool did_set = SetControlStatesExcludingReset(codes, state);
    if (state->ControlCodeOpen) {
      first = fmt::format("{}{}{}", did_set ? state->ControlCode : "", first, kResetCode);
      second = endsWithReset(codes) ? fmt::format("{}{}{}", state->ControlCode, second, kResetCode)
                                    : fmt::format("{}{}", state->ControlCode, second);
    }
    first.push_back('-');
    SetControlStates(codes, state);
    state->CurrentLineCount = static_cast<int>(stripped.size() - cut) + 1;
    return {{std::move(first)}, {std::move(second)}};
  }

  logger::Tracef("Bumping off word.");
  std::string restored = RestoreWord(stripped, codes);
  std::vector<Line> lines(2);
  if (state->ControlCodeOpen) {
    logger::Tracef("CC Open.");
    if (remaining < 0) {
      closeFullLine(state);
    } else {
      lines[0].emplace_back(kResetCode);
    }
    lines[1].push_back(fmt::format("{}{}", state->ControlCode, restored));
  } else {
    lines[1].push_back(std::move(restored));
  }
  SetControlStates(codes, state);
  state->CurrentLineCount = length + 1;
  return lines;
}

}  // namespace vintu::libs::wordwrap
