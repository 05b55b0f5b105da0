// Stored text made safe to print on a terminal: whatever a title, alias,
// tag or path holds, printing it can never drive the terminal (move the
// cursor, set the window title, open a link, clear the screen).
#pragma once

#include <string>
#include <string_view>

namespace vintu::libs::safetext {

// `text` with every control character (C0 including tab and line feed, DEL,
// C1) and every byte that is not part of valid UTF-8 replaced by U+FFFD, so
// the result is valid UTF-8 holding no escape sequence and no line break.
std::string Printable(std::string_view text);

// Printable(text) appended to `out`.
void AppendPrintable(std::string& out, std::string_view text);

}  // namespace vintu::libs::safetext
