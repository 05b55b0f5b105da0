/*
 * Decides whether colour is on from NO_COLOR, TERM and the terminal test, and wraps a text in an
 * SGR sequence for Palette.
 */
#include "colormgmt/colormgmt.h"

#include <unistd.h>

#include <cstdlib>

namespace vintu::colormgmt {

bool Decide(bool stdout_is_terminal, const char* no_color, const char* term) {
  // A non-empty NO_COLOR overrides everything, then TERM=dumb, and only after those does the
  // terminal test decide.
  if (no_color != nullptr && *no_color != '\0') return false;
  if (term != nullptr && std::string_view(term) == "dumb") return false;
  return stdout_is_terminal;
}

bool DecideForThisProcess() {
  return Decide(isatty(STDOUT_FILENO) == 1, std::getenv("NO_COLOR"), std::getenv("TERM"));
}

std::string Palette::Paint(std::string_view text, std::string_view sgr) const {
  std::string out;
  // The 7 bytes are the escape's fixed parts: "\x1b[" and "m" around sgr, plus the four bytes of
  // "\x1b[0m".
  out.reserve(text.size() + (on_ ? sgr.size() + 7 : 0));
  Begin(out, sgr);
  out.append(text);
  End(out);
  return out;
}

}  // namespace vintu::colormgmt
