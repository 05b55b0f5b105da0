// Syntax highlighting of code for eight-colour terminals, through GNU
// source-highlight's language definitions and the program's own colour style
// (share/vintu/code.style). Source-highlight lives in libvintu_highlight.so,
// installed in lib/vintu/ (beside the program in the build tree), loaded on
// the first call of FindLexer or Highlight, so that programs which highlight
// nothing never pay for it. When that module cannot be loaded, the reason is
// logged once at error level and code is not highlighted.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vintu::libs::mdrenderer {

// Returns the language definition file that source-highlight's language map
// (lang.map in its data directory) gives for `language`, a name or an alias
// ("sh", "bash", "py"...), tried as written and then in lower case; "text" is
// the plain-text language. Returns "" when no language is known by that name
// or the map cannot be read. When the highlighting module cannot be loaded,
// the map is out of reach and every language counts as known: returns
// `language` itself, so that a code box keeps the language title the writer
// gave (Highlight then shows nothing highlighted).
std::string FindLexer(std::string_view language);

// Returns `code` highlighted with the language definition `lexer` (a
// FindLexer result) as text with ANSI eight-colour escape sequences, or
// nullopt when the colour style cannot be found, the code is too big to
// highlight quickly (over 32 KiB, or a line over 512 bytes), or
// source-highlight fails or cannot be loaded. Debug-logs the reason of a
// nullopt.
std::optional<std::string> Highlight(std::string_view code, const std::string& lexer);

// Where the colour style is looked for: the install layout's share/vintu/
// relative to the program's directory when the file is there, else
// share/vintu/ inside the program's directory (the build tree). Empty when
// the program's path cannot be read.
std::string CodeStylePath();

}  // namespace vintu::libs::mdrenderer
