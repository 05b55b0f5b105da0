// Emphasis inside words: "a*b*c" is read by the parser as emphasis around
// "b", but descriptions show such delimiters as the literal text they are.
#pragma once

#include <cmark-gfm.h>

namespace vintu::libs::mdrenderer {

// Replaces every emphasis and strong emphasis node of `document` whose
// opening delimiter follows, or whose closing delimiter precedes, a letter,
// digit or combining mark (`a*b*c`, `a*b*`, `**a**b`) by its delimiters as
// text around its children, which keep their own styles. Nested emphasis
// that shares a delimiter run with its parent (the "***" of `***a***b`) is
// judged by the text around the whole run. Only "*" delimiters qualify: the
// parser never opens or closes "_" emphasis beside such a character.
// Adjacent text nodes are merged afterwards. REQUIRES: `document` was parsed
// with source positions.
void UnwrapIntraWordEmphasis(cmark_node* document);

}  // namespace vintu::libs::mdrenderer
