// Terminal colour: ANSI SGR sequences around a text, switched off for the
// whole run when NO_COLOR is set and not empty, when TERM is "dumb", or when
// standard output is not a terminal. Every coloured or styled fragment of the
// program's output goes through here.
#pragma once

#include <string>
#include <string_view>

namespace vintu::colormgmt {

// The decision behind Enabled: colour is on exactly when standard output is
// a terminal, NO_COLOR is unset or empty, and TERM is not "dumb" (null
// stands for an unset variable).
bool Decide(bool stdout_is_terminal, const char* no_color, const char* term);

// True when colour is on for this run: Decide on this process's standard
// output and environment, once, on first use.
bool Enabled();
// Forces colour on or off (tests).
void SetEnabledForTesting(bool on);

// "\x1b[" + sgr + "m" + text + "\x1b[0m" when colour is on; `text` otherwise.
std::string Paint(std::string_view text, std::string_view sgr);

std::string Red(std::string_view text);        // 31
std::string Green(std::string_view text);      // 32
std::string Yellow(std::string_view text);     // 33
std::string Blue(std::string_view text);       // 34
std::string Magenta(std::string_view text);    // 35
std::string Cyan(std::string_view text);       // 36
std::string White(std::string_view text);      // 37
std::string Highlight(std::string_view text);  // 30;47, black on white

// Text styles, with the same switch.
std::string Bold(std::string_view text);       // 1
std::string Italic(std::string_view text);     // 3
std::string Underline(std::string_view text);  // 4

}  // namespace vintu::colormgmt
