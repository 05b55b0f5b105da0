// Terminal text measured in display columns: UTF-8 characters take the width
// utf8proc gives them, SGR escape sequences (colours and styles) take none.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vintu::libs::textbox {

// Columns between tab stops when a tab is expanded to spaces.
inline constexpr int kTabWidth = 4;

// Returns the number of columns `line` takes on a terminal, counted as
// WrapLines shows it: an SGR sequence (ESC '[' ... 'm') counts 0, any other
// CSI sequence is dropped, a tab expands to the next multiple of kTabWidth,
// and an invalid UTF-8 byte or a control character ("\n" included) counts 1
// (it is shown as U+FFFD).
int DisplayWidth(std::string_view line);

// Splits `text` at "\n" and cuts every line wider than `limit` columns into
// pieces of at most `limit` columns (a character wider than `limit` gets a
// piece of its own); `limit` <= 0 never cuts. Returns the lines in their
// shown form (tabs expanded, invalid bytes and control characters replaced
// by U+FFFD, non-SGR CSI sequences dropped). A style left open at the end of
// a returned line is closed there with "\x1b[0m" and opened again at the
// start of the next line, so each line can be framed on its own.
std::vector<std::string> WrapLines(std::string_view text, int limit);

// Calls `on_line` with each line WrapLines(text, limit) returns and its
// DisplayWidth, in order, without keeping them; `line` is valid only during
// the call.
void ForEachWrappedLine(std::string_view text, int limit,
                        const std::function<void(std::string_view line, int width)>& on_line);

// Returns the first `width` columns of `line` in its shown form (as
// DisplayWidth counts them), with any open style closed.
std::string Truncate(std::string_view line, int width);

}  // namespace vintu::libs::textbox
