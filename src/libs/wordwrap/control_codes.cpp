// Recognised style codes inside words: taking them out, putting them back and
// recording them in the wrap state.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "libs/wordwrap/wordwrap.h"
#include "libs/wordwrap/wordwrap_internal.h"
#include "logger/logger.h"

namespace vintu::libs::wordwrap {

bool isControlCode(std::string_view s) {
  return s == kResetCode || s == kBoldCode || s == kItalicCode || s == kUnderlineCode;
}

// Removes each recognised code from word and records its index in the original word; candidates
// are always kResetCode.size() bytes long, and a word no longer than that is returned unchanged
// with no codes.
StrippedWord FindControlCodes(std::string_view word) {
  constexpr size_t kCodeLength = kResetCode.size();
  StrippedWord found;
  if (word.size() <= kCodeLength) {
    found.Text = word;
    return found;
  }
  size_t copied = 0;
  // Codes cannot overlap: after one, the scan goes on behind it.
  for (size_t j = 0; j + kCodeLength <= word.size();) {
    std::string_view candidate = word.substr(j, kCodeLength);
    if (!isControlCode(candidate)) {
      ++j;
      continue;
    }
    const bool open = candidate != kResetCode;
    if (!open) logger::Tracef("Reset CC.");
    found.Codes.push_back(CCLoc{static_cast<int>(j), std::string(candidate), open});
    found.Text.append(word.substr(copied, j - copied));
    j += kCodeLength;
    copied = j;
  }
  found.Text.append(word.substr(copied));
  return found;
}

std::string AddCCToLoc(std::string word, const CCLoc& cc) {
  // Loc is clamped to the range 0 to size so insert never throws; a negative Loc inserts at the
  // front.
  const size_t at = std::min(static_cast<size_t>(std::max(cc.Loc, 0)), word.size());
  word.insert(at, cc.CC);
  return word;
}

// Codes must be inserted in ascending Loc order, as FindControlCodes records them, because each
// Loc indexes the original word and so counts the codes before it, which earlier insertions have
// already put back.
std::string RestoreWord(std::string_view stripped, const std::vector<CCLoc>& codes) {
  std::string word(stripped);
  for (const CCLoc& cc : codes) word = AddCCToLoc(std::move(word), cc);
  return word;
}

void SetLastControlState(const CCLoc& cc, WordWrapState* state) {
  state->ControlCodeOpen = cc.Open;
  state->ControlCode = cc.CC;
}

// The state ends up holding only the last code in the list.
void SetControlStates(const std::vector<CCLoc>& codes, WordWrapState* state) {
  for (const CCLoc& cc : codes) SetLastControlState(cc, state);
}

// Resets are skipped; returns false, with state untouched, when no opening code is present.
bool SetControlStatesExcludingReset(const std::vector<CCLoc>& codes, WordWrapState* state) {
  bool did_set = false;
  for (const CCLoc& cc : codes) {
    if (!cc.Open) continue;
    SetLastControlState(cc, state);
    did_set = true;
  }
  return did_set;
}

}  // namespace vintu::libs::wordwrap
