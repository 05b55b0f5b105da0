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

  // The two halves of Paint, appended to `out`: whatever is appended between
  // Begin and End is painted (nothing is added when colour is off).
  void Begin(std::string& out, std::string_view sgr) const {
    if (on_) out.append("\x1b[").append(sgr).append("m");
  }
  void End(std::string& out) const {
    if (on_) out.append("\x1b[0m");
  }

  // The SGR codes of the named colours below.
  static constexpr std::string_view kRed = "31";
  static constexpr std::string_view kGreen = "32";
  static constexpr std::string_view kYellow = "33";
  static constexpr std::string_view kCyan = "36";
  static constexpr std::string_view kHighlight = "30;47";

  std::string Red(std::string_view text) const { return Paint(text, kRed); }
  std::string Green(std::string_view text) const { return Paint(text, kGreen); }
  std::string Yellow(std::string_view text) const { return Paint(text, kYellow); }
  std::string Blue(std::string_view text) const { return Paint(text, "34"); }
  std::string Magenta(std::string_view text) const { return Paint(text, "35"); }
  std::string Cyan(std::string_view text) const { return Paint(text, kCyan); }
  std::string White(std::string_view text) const { return Paint(text, "37"); }
  // A timer that runs.
  std::string Running(std::string_view text) const { return Paint(text, "1;35"); }
  // Black on white.
  std::string Highlight(std::string_view text) const { return Paint(text, kHighlight); }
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
