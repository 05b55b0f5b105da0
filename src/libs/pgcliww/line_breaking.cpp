// Breaking a word that does not fit on the current line: hyphenating it,
// moving it to the next line, or cutting it into line-sized pieces.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "libs/pgcliww/pgcliww.h"
#include "libs/pgcliww/pgcliww_internal.h"
#include "logger/logger.h"

namespace vintu::libs::pgcliww {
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

// The last piece of a cut word, re-opening the style that is open.
std::string finalPiece(std::string_view piece, std::string_view word,
                       const std::vector<CCLoc>& codes, const WordWrapState& state) {
  if (!state.ControlCodeOpen) return std::string(piece);
  if (!endsWithReset(codes)) return fmt::format("{}{}", state.ControlCode, piece);
  if (!IsURL(word)) return fmt::format("{}{}{}", state.ControlCode, piece, kResetCode);
  // A URL keeps its last three bytes (a reference number such as "[0]") after
  // the reset; a shorter piece gets the reset in front.
  const size_t styled = piece.size() >= 3 ? piece.size() - 3 : 0;
  return fmt::format("{}{}{}{}", state.ControlCode, piece.substr(0, styled), kResetCode,
                     piece.substr(styled));
}

}  // namespace

bool IsRoughlySymmetricAboutLine(int remaining, int overflow, int tolerance) {
  return std::abs(remaining - overflow - 1) < tolerance;
}

std::vector<Line> BreakIdentifierOverLines(std::string_view stripped,
                                           const std::vector<CCLoc>& codes, WordWrapState* state,
                                           const WordWrapOpts& opts) {
  const size_t max_length = static_cast<size_t>(std::max(opts.MaxLineLength, 1));
  const int remaining = RemainingSpace(*state, opts);
  const size_t first_length =
      std::min(static_cast<size_t>(std::max(remaining, 0)), stripped.size());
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
    std::string_view take = rest.substr(0, max_length);
    logger::Tracef("Take: {}", take);
    lines.push_back({state->ControlCodeOpen
                         ? fmt::format("{}{}{}", state->ControlCode, take, kResetCode)
                         : std::string(take)});
    rest.remove_prefix(max_length);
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

  // With no room for the hyphen the word moves whole.
  if (hyphenate && remaining >= 1) {
    const size_t cut = std::min(static_cast<size_t>(remaining - 1), stripped.size());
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
    state->CurrentLineCount = overflow + 2;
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

}  // namespace vintu::libs::pgcliww
