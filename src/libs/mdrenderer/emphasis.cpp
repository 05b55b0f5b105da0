#include "libs/mdrenderer/emphasis.h"

#include <memory>
#include <string_view>
#include <vector>

#include <cmark-gfm.h>
#include <utf8proc.h>

#include "libs/mdrenderer/cmark_handles.h"

namespace vintu::libs::mdrenderer {
namespace {

bool isEmphasis(cmark_node* node) {
  if (node == nullptr) return false;
  const cmark_node_type type = cmark_node_get_type(node);
  return type == CMARK_NODE_EMPH || type == CMARK_NODE_STRONG;
}

// Letters, digits and combining marks make up words.
bool isWordCharacter(utf8proc_int32_t cp) {
  switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
      return true;
    default:
      return false;
  }
}

// The code point that starts at byte `at` of `text`, or -1 when none does.
utf8proc_int32_t codePointAt(std::string_view text, size_t at) {
  utf8proc_int32_t cp = -1;
  const utf8proc_ssize_t n =
      utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                       static_cast<utf8proc_ssize_t>(text.size() - at), &cp);
  return n > 0 ? cp : -1;
}

std::string_view textOf(cmark_node* node) {
  if (node == nullptr || cmark_node_get_type(node) != CMARK_NODE_TEXT) return {};
  const char* literal = cmark_node_get_literal(node);
  return literal != nullptr ? std::string_view(literal) : std::string_view();
}

bool startsWithWordCharacter(std::string_view text) {
  return !text.empty() && isWordCharacter(codePointAt(text, 0));
}

bool endsWithWordCharacter(std::string_view text) {
  if (text.empty()) return false;
  size_t start = text.size() - 1;
  // Back over at most three continuation bytes to the character's first byte.
  while (start > 0 && text.size() - start < 4 && (text[start] & 0xC0) == 0x80) --start;
  return isWordCharacter(codePointAt(text, start));
}

bool sameStart(cmark_node* a, cmark_node* b) {
  return cmark_node_get_start_line(a) == cmark_node_get_start_line(b) &&
         cmark_node_get_start_column(a) == cmark_node_get_start_column(b);
}

bool sameEnd(cmark_node* a, cmark_node* b) {
  return cmark_node_get_end_line(a) == cmark_node_get_end_line(b) &&
         cmark_node_get_end_column(a) == cmark_node_get_end_column(b);
}

// Whether a word character comes right before the opening delimiter of
// `node`. The parser gives nested emphasis that opens in the same delimiter
// run as its parent the parent's start position; the text before the run
// then decides.
bool wordBefore(cmark_node* node) {
  for (;;) {
    if (cmark_node* prev = cmark_node_previous(node)) return endsWithWordCharacter(textOf(prev));
    cmark_node* parent = cmark_node_parent(node);
    if (!isEmphasis(parent) || !sameStart(parent, node)) return false;
    node = parent;
  }
}

// Whether a word character comes right after the closing delimiter of `node`.
bool wordAfter(cmark_node* node) {
  for (;;) {
    if (cmark_node* next = cmark_node_next(node)) return startsWithWordCharacter(textOf(next));
    cmark_node* parent = cmark_node_parent(node);
    if (!isEmphasis(parent) || !sameEnd(parent, node)) return false;
    node = parent;
  }
}

bool isIntraWord(cmark_node* node) { return wordBefore(node) || wordAfter(node); }

void insertText(cmark_node* at, const char* text, bool before) {
  cmark_node* node = cmark_node_new(CMARK_NODE_TEXT);
  cmark_node_set_literal(node, text);
  if (before) {
    cmark_node_insert_before(at, node);
  } else {
    cmark_node_insert_after(at, node);
  }
}

// Puts the delimiters and the children of `node` in its place.
void unwrap(cmark_node* node) {
  const char* delimiter = cmark_node_get_type(node) == CMARK_NODE_STRONG ? "**" : "*";
  insertText(node, delimiter, true);
  while (cmark_node* child = cmark_node_first_child(node)) cmark_node_insert_before(node, child);
  insertText(node, delimiter, false);
  cmark_node_free(node);
}

}  // namespace

void UnwrapIntraWordEmphasis(cmark_node* document) {
  // Every decision is taken on the tree as parsed, before anything moves.
  std::vector<cmark_node*> literal;
  {
    IterHandle iter(cmark_iter_new(document));
    cmark_event_type event;
    while ((event = cmark_iter_next(iter.get())) != CMARK_EVENT_DONE) {
      cmark_node* node = cmark_iter_get_node(iter.get());
      if (event == CMARK_EVENT_ENTER && isEmphasis(node) && isIntraWord(node)) {
        literal.push_back(node);
      }
    }
  }
  for (cmark_node* node : literal) unwrap(node);
  if (!literal.empty()) cmark_consolidate_text_nodes(document);
}

}  // namespace vintu::libs::mdrenderer
