// The box a fenced or indented code block of a description is shown in:
// the code, highlighted when colour is on, framed in cyan under a title that
// names its language and its reference number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "colormgmt/colormgmt.h"

namespace vintu::libs::mdrenderer {

// Returns the box (textbox::Draw, cyan frame, lines wider than 60 columns
// cut) for `code` written in `language` ("text" when empty), numbered
// `ref_num`. The title is "{} [{}]" (language, number) when FindLexer knows
// the language and "code [{}]" when it does not. The code is highlighted
// only when the language is known and `palette` is on, and shown plain when
// highlighting fails; with colour off the box holds no escape sequence.
// When `max_width` > 0 leaves less than 60 columns of code, the box is at
// most `max_width` columns wide (its title cut as textbox::Draw cuts it) and
// a code line that does not fit is cut, not wrapped: its last shown column
// is "…". REQUIRES: `max_width` is 0 or at least 6.
std::string RenderCodeBox(std::string_view language, std::string_view code, int64_t ref_num,
                          const colormgmt::Palette& palette, int max_width = 0);

}  // namespace vintu::libs::mdrenderer
