// Item descriptions rendered from Markdown to terminal text: headings
// coloured by level, bold and italic text, bulleted and numbered lists,
// "> " block quotes, rules, and code blocks in boxes. Links, images and code
// blocks are numbered as references that can be printed later by number.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "colormgmt/colormgmt.h"
#include "types/types.h"

namespace vintu::libs::mdrenderer {

// The widest a description is rendered, in columns.
inline constexpr int kDescriptionWidth = 80;

// One rendered description.
struct Description {
  std::string Description;    // the text, without leading or trailing "\n"
  std::vector<TextRef> Refs;  // the references given to Render, then its own
};

// Renders `markdown` (CommonMark with tables, strikethrough and links for
// bare URLs). New references continue the numbering of `refs`: the first is
// numbered the last one's Num + 1, or 0 when `refs` is empty. A link or an
// image gets one for its destination and shows its title (or else its
// destination) underlined, then "[{}]"; a code block gets one for its code
// and shows it in a code box (code_box.h) no wider than `width`. Top-level
// paragraphs are wrapped at `width` bytes (wordwrap) and rules are `width`
// wide; paragraphs inside lists and quotes are not wrapped. REQUIRES:
// `width` >= 8.
// Styles and colours go through `palette`, so with colour off the text
// holds no escape sequence. Emphasis inside a word ("a*b*c") is shown as the
// literal text. Any input gives a text in time linear in its size: invalid
// UTF-8 and control characters are shown as U+FFFD, blocks nest no deeper
// than LimitNesting lets them, a paragraph longer than 16 KB is shown as
// paragraphs of at most that size (LimitParagraphs), list items deeper than
// 50 levels are indented as at level 50, and what is nested more than 256
// levels deep (inline emphasis can be) is shown as plain text. Logs every text node and
// top-level paragraph at trace level.
Description Render(std::string_view markdown, std::vector<TextRef> refs,
                   const colormgmt::Palette& palette, int width = kDescriptionWidth);

}  // namespace vintu::libs::mdrenderer
