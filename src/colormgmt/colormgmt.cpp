#include "colormgmt/colormgmt.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>

namespace vintu::colormgmt {
namespace {

std::optional<bool> g_enabled;

}  // namespace

bool Decide(bool stdout_is_terminal, const char* no_color, const char* term) {
  if (no_color != nullptr && *no_color != '\0') return false;
  if (term != nullptr && std::string_view(term) == "dumb") return false;
  return stdout_is_terminal;
}

bool Enabled() {
  if (!g_enabled) {
    g_enabled = Decide(isatty(STDOUT_FILENO) == 1, std::getenv("NO_COLOR"), std::getenv("TERM"));
  }
  return *g_enabled;
}

void SetEnabledForTesting(bool on) { g_enabled = on; }

std::string Paint(std::string_view text, std::string_view sgr) {
  if (!Enabled()) return std::string(text);
  std::string out;
  out.reserve(text.size() + sgr.size() + 7);
  out.append("\x1b[").append(sgr).append("m").append(text).append("\x1b[0m");
  return out;
}

std::string Red(std::string_view text) { return Paint(text, "31"); }
std::string Green(std::string_view text) { return Paint(text, "32"); }
std::string Yellow(std::string_view text) { return Paint(text, "33"); }
std::string Blue(std::string_view text) { return Paint(text, "34"); }
std::string Magenta(std::string_view text) { return Paint(text, "35"); }
std::string Cyan(std::string_view text) { return Paint(text, "36"); }
std::string White(std::string_view text) { return Paint(text, "37"); }
std::string Highlight(std::string_view text) { return Paint(text, "30;47"); }
std::string Bold(std::string_view text) { return Paint(text, "1"); }
std::string Italic(std::string_view text) { return Paint(text, "3"); }
std::string Underline(std::string_view text) { return Paint(text, "4"); }

}  // namespace vintu::colormgmt
