// Terminal colour: ANSI SGR sequences around a text, for a run whose colour
// is on. The decision is made once, by the program's entry (Decide on its
// standard output and environment), and the Palette it gives is passed to
// whatever draws. Every coloured or styled fragment of the program's output
// goes through a Palette.
#pragma once

#include <string>
#include <string_view>

namespace vintu::colormgmt {

// Colour is on exactly when standard output is a terminal, NO_COLOR is unset
// or empty, and TERM is not "dumb" (null stands for an unset variable).
bool Decide(bool stdout_is_terminal, const char* no_color, const char* term);

// Decide on this process's standard output and environment.
bool DecideForThisProcess();

class Palette {
 public:
  constexpr explicit Palette(bool on) : on_(on) {}
  bool On() const { return on_; }

  // "\x1b[" + sgr + "m" + text + "\x1b[0m" when on; `text` otherwise.
  std::string Paint(std::string_view text, std::string_view sgr) const;

  std::string Red(std::string_view text) const { return Paint(text, "31"); }
  std::string Green(std::string_view text) const { return Paint(text, "32"); }
  std::string Yellow(std::string_view text) const { return Paint(text, "33"); }
  std::string Blue(std::string_view text) const { return Paint(text, "34"); }
  std::string Magenta(std::string_view text) const { return Paint(text, "35"); }
  std::string Cyan(std::string_view text) const { return Paint(text, "36"); }
  std::string White(std::string_view text) const { return Paint(text, "37"); }
  // A timer that runs.
  std::string Running(std::string_view text) const { return Paint(text, "1;35"); }
  // Black on white.
  std::string Highlight(std::string_view text) const { return Paint(text, "30;47"); }
  std::string Bold(std::string_view text) const { return Paint(text, "1"); }
  std::string Italic(std::string_view text) const { return Paint(text, "3"); }
  std::string Underline(std::string_view text) const { return Paint(text, "4"); }

 private:
  bool on_;
};

// Colour off: texts come back as they are.
inline constexpr Palette kPlain{false};
// Colour on, whatever the terminal (tests of the coloured forms).
inline constexpr Palette kColoured{true};

}  // namespace vintu::colormgmt
