// Text from the database or the network made safe to show on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace vintu::display {

// Returns `text` with every invalid UTF-8 byte and every control character
// (C0 with tab and line feed included, DEL, C1) replaced by U+FFFD, so the
// result holds no escape sequence and no byte that moves the terminal's
// cursor. Other characters are kept as they are.
std::string ReplaceControlCharacters(std::string_view text);

}  // namespace vintu::display
