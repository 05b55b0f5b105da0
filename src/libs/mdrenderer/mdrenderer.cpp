#include "libs/mdrenderer/mdrenderer.h"

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <fmt/format.h>

#include "colormgmt/colormgmt.h"
#include "libs/mdrenderer/cmark_handles.h"
#include "libs/mdrenderer/code_box.h"
#include "libs/mdrenderer/emphasis.h"
#include "libs/mdrenderer/source.h"
#include "libs/wordwrap/wordwrap.h"
#include "logger/logger.h"

namespace vintu::libs::mdrenderer {
namespace {

// Recursion deeper than this renders the rest of a subtree as plain text,
// so that hostile nesting cannot exhaust the stack. LimitNesting keeps
// blocks shallower than this; only inline nesting can reach it.
constexpr int kMaxNesting = 256;
// List items nested deeper than this many levels are indented as at this level.
constexpr int kMaxListLevels = 50;
constexpr size_t kTrimAfterBytes = 1 << 20;
constexpr size_t kTrimsPerRender = 8;
constexpr int kOptions = CMARK_OPT_SOURCEPOS | CMARK_OPT_STRIKETHROUGH_DOUBLE_TILDE;


NodeHandle parse(std::string_view source) {
  cmark_gfm_core_extensions_ensure_registered();
  ParserHandle parser(cmark_parser_new(kOptions));
  for (const char* name : {"table", "strikethrough", "autolink"}) {
    if (cmark_syntax_extension* ext = cmark_find_syntax_extension(name)) {
      cmark_parser_attach_syntax_extension(parser.get(), ext);
    }
  }
  cmark_parser_feed(parser.get(), source.data(), source.size());
  NodeHandle doc(cmark_parser_finish(parser.get()));
  cmark_consolidate_text_nodes(doc.get());
  // Only "*" delimits emphasis inside words.
  if (source.find('*') != std::string_view::npos) UnwrapIntraWordEmphasis(doc.get());
  return doc;
}

std::string_view literal(cmark_node* node) {
  const char* text = cmark_node_get_literal(node);
  return text != nullptr ? std::string_view(text) : std::string_view();
}

std::string_view orEmpty(const char* text) {
  return text != nullptr ? std::string_view(text) : std::string_view();
}

cmark_node_type typeOf(cmark_node* node) {
  return node != nullptr ? cmark_node_get_type(node) : CMARK_NODE_NONE;
}

void trimTrailingNewlines(std::string& text) { text.erase(text.find_last_not_of('\n') + 1); }

// Puts `prefix` before every line of `block`, an empty last one included.
std::string prependToLines(std::string_view prefix, std::string_view block) {
  std::string out;
  size_t start = 0;
  while (true) {
    size_t end = block.find('\n', start);
    out.append(prefix).append(block.substr(start, end - start));
    if (end == std::string_view::npos) break;
    out.push_back('\n');
    start = end + 1;
  }
  return out;
}

std::string indent(int depth) {
  return std::string(static_cast<size_t>(std::min(depth, kMaxListLevels - 1)) * 2, ' ');
}

// The heading text coloured by level: 1 red, 2 yellow, 3 green, 4 blue,
// 5 cyan, 6 magenta.
std::string renderHeading(cmark_node* node, int level, const colormgmt::Palette& palette) {
  std::string_view text = literal(node);
  switch (level) {
    case 1:
      return palette.Red(text);
    case 2:
      return palette.Yellow(text);
    case 3:
      return palette.Green(text);
    case 4:
      return palette.Blue(text);
    case 5:
      return palette.Cyan(text);
    case 6:
      return palette.Magenta(text);
    default:
      return std::string(text);
  }
}

// The text of a subtree without structure: its text and code, one block per
// line. Walks iteratively, for subtrees nested too deep to recurse into.
std::string plainText(cmark_node* root) {
  std::string out;
  IterHandle iter(cmark_iter_new(root));
  cmark_event_type event;
  while ((event = cmark_iter_next(iter.get())) != CMARK_EVENT_DONE) {
    cmark_node* node = cmark_iter_get_node(iter.get());
    cmark_node_type type = typeOf(node);
    if (event == CMARK_EVENT_ENTER) {
      if (type == CMARK_NODE_TEXT || type == CMARK_NODE_CODE || type == CMARK_NODE_CODE_BLOCK) {
        out.append(literal(node));
      } else if (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK) {
        out.push_back('\n');
      }
    } else if ((type == CMARK_NODE_PARAGRAPH || type == CMARK_NODE_HEADING) &&
               !out.ends_with('\n')) {
      out.push_back('\n');
    }
  }
  return out;
}

// The state of one rendering: the references numbered so far.
class Renderer {
 public:
  Renderer(const SourceLines& lines, std::vector<TextRef> refs, const colormgmt::Palette& palette,
           int width)
      : lines_(lines), refs_(std::move(refs)), palette_(palette), width_(width) {}

  // Appends the output of `node` and its subtree to `out`. `depth` is -1 at
  // the top level of the document and counts list nesting from 0.
  void RenderRecursive(cmark_node* node, int depth, std::string* out);

  std::vector<TextRef> TakeRefs() { return std::move(refs_); }

 private:
  void renderNode(cmark_node* node, int depth, std::string* out);
  void renderChildren(cmark_node* node, int depth, std::string* out);
  void renderList(cmark_node* node, int depth, std::string* out);
  void renderItem(cmark_node* item, std::string_view marker, int depth, std::string* out);
  std::string renderToString(cmark_node* node, int depth);
  char bulletOf(cmark_node* list) const;
  int64_t addTextRef(std::string body);

  const SourceLines& lines_;
  std::vector<TextRef> refs_;
  const colormgmt::Palette& palette_;
  int width_;        // the widest a paragraph, a rule or a code box is
  int nesting_ = 0;  // RenderRecursive calls in progress
};

void Renderer::RenderRecursive(cmark_node* node, int depth, std::string* out) {
  if (nesting_ >= kMaxNesting) {
    out->append(plainText(node));
    return;
  }
  ++nesting_;
  renderNode(node, depth, out);
  --nesting_;
}

std::string Renderer::renderToString(cmark_node* node, int depth) {
  std::string out;
  RenderRecursive(node, depth, &out);
  return out;
}

void Renderer::renderNode(cmark_node* node, int depth, std::string* out) {
  cmark_node* parent = cmark_node_parent(node);
  const cmark_node_type type = typeOf(node);
  const cmark_node_type parent_type = typeOf(parent);

  if (type == CMARK_NODE_TEXT && parent != nullptr && parent_type != CMARK_NODE_HEADING) {
    // Link text and image descriptions are never shown.
    if (parent_type == CMARK_NODE_LINK || parent_type == CMARK_NODE_IMAGE) return;
    std::string_view text = literal(node);
    logger::Tracef("text: {}, type: {}, parent_type: {}", text, cmark_node_get_type_string(node),
                   cmark_node_get_type_string(parent));
    if (parent_type == CMARK_NODE_STRONG) {
      out->append(palette_.Bold(text));
    } else if (parent_type == CMARK_NODE_EMPH) {
      out->append(palette_.Italic(text));
    } else {
      out->append(text);
    }
    return;
  }
  // A line break stays a line break (a heading's lines are already apart).
  if (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK) {
    if (parent_type != CMARK_NODE_HEADING) out->push_back('\n');
    return;
  }

  // A top-level paragraph is wrapped whole, so it is built on its own.
  const bool top_paragraph = type == CMARK_NODE_PARAGRAPH && parent_type == CMARK_NODE_DOCUMENT;
  std::string paragraph;
  std::string* acc = top_paragraph ? &paragraph : out;
  if (top_paragraph && cmark_node_previous(node) != nullptr) acc->push_back('\n');
  if (type == CMARK_NODE_BLOCK_QUOTE && depth == -1) {
    std::string quoted;
    renderChildren(node, 0, &quoted);
    fmt::format_to(std::back_inserter(*acc), "\n{}\n", prependToLines("> ", quoted));
    return;
  }
  if (type == CMARK_NODE_CODE) fmt::format_to(std::back_inserter(*acc), "`{}`", literal(node));
  if (type == CMARK_NODE_CODE_BLOCK) {
    std::string code(literal(node));
    trimTrailingNewlines(code);
    int64_t num = addTextRef(code);
    acc->push_back('\n');
    acc->append(RenderCodeBox(orEmpty(cmark_node_get_fence_info(node)), code, num, palette_, width_));
    return;
  }
  if (type == CMARK_NODE_THEMATIC_BREAK) {
    acc->push_back('\n');
    acc->append(static_cast<size_t>(width_), '-');
    acc->push_back('\n');
    return;
  }
  if (type == CMARK_NODE_LINK || type == CMARK_NODE_IMAGE) {
    std::string_view url = orEmpty(cmark_node_get_url(node));
    std::string_view title = orEmpty(cmark_node_get_title(node));
    int64_t num = addTextRef(std::string(url));
    fmt::format_to(std::back_inserter(*acc), "{}[{}]",
                   palette_.Underline(title.empty() ? url : title), num);
  }
  if (parent_type == CMARK_NODE_HEADING) {
    fmt::format_to(std::back_inserter(*acc), "\n{}\n",
                   renderHeading(node, cmark_node_get_heading_level(parent), palette_));
  }
  if (type == CMARK_NODE_LIST) {
    if (depth == -1) acc->push_back('\n');
    renderList(node, depth + 1, acc);
    if (depth == -1) acc->push_back('\n');
    return;
  }
  renderChildren(node, depth, acc);
  if (top_paragraph) {
    logger::Tracef("paragraph: {}", paragraph);
    wordwrap::WordWrapOpts wrap = wordwrap::kDescriptionWrapOptions;
    wrap.MaxLineLength = width_;
    out->append(wordwrap::WordWrap(paragraph, wrap).Text);
  }
}

void Renderer::renderChildren(cmark_node* node, int depth, std::string* out) {
  for (cmark_node* child = cmark_node_first_child(node); child != nullptr;
       child = cmark_node_next(child)) {
    RenderRecursive(child, depth, out);
  }
}

// Items of an ordered list are numbered from 1 whatever the source says.
// Appends the items without the newlines that end the last one.
void Renderer::renderList(cmark_node* node, int depth, std::string* out) {
  const bool ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
  const char delimiter = cmark_node_get_list_delim(node) == CMARK_PAREN_DELIM ? ')' : '.';
  const char bullet = ordered ? '\0' : bulletOf(node);
  const size_t start = out->size();
  int index = 0;
  for (cmark_node* item = cmark_node_first_child(node); item != nullptr;
       item = cmark_node_next(item), ++index) {
    std::string marker = ordered ? fmt::format("{}{}{} ", indent(depth), index + 1, delimiter)
                                 : fmt::format("{}{} ", indent(depth), bullet);
    renderItem(item, marker, depth, out);
  }
  while (out->size() > start && out->back() == '\n') out->pop_back();
}

// The marker in white, then each child in magenta on a line of its own.
void Renderer::renderItem(cmark_node* item, std::string_view marker, int depth, std::string* out) {
  out->append(palette_.White(marker));
  cmark_node* child = cmark_node_first_child(item);
  if (child == nullptr) {
    out->push_back('\n');
    return;
  }
  for (; child != nullptr; child = cmark_node_next(child)) {
    out->append(palette_.Magenta(renderToString(child, depth)));
    out->push_back('\n');
  }
}

// The parser keeps no bullet character, so it is read from the source at
// the list's first marker.
char Renderer::bulletOf(cmark_node* list) const {
  char c = lines_.At(cmark_node_get_start_line(list), cmark_node_get_start_column(list));
  return c == '*' || c == '+' ? c : '-';
}

int64_t Renderer::addTextRef(std::string body) {
  int64_t num = refs_.empty() ? 0 : refs_.back().Num + 1;
  refs_.push_back(TextRef{num, std::move(body)});
  return num;
}

}  // namespace

Description Render(std::string_view markdown, std::vector<TextRef> refs,
                   const colormgmt::Palette& palette, int width) {
  std::string cleaned;
  std::string limited;
  std::string split;
  const std::string_view source =
      LimitParagraphs(LimitNesting(CleanSource(markdown, &cleaned), &limited), &split);
  const SourceLines lines(source);
  NodeHandle doc = parse(source);
  Renderer renderer(lines, std::move(refs), palette, width);
  // The document's blocks one by one, each freed once the next is rendered
  // (a paragraph looks at its previous sibling). For a big description the
  // freed pages are given back to the system as the text grows: the heap
  // cannot lend them to the big blocks that the text and its later copies
  // (boxes, the view) take, so the peak stays near the parsed tree's.
  std::string text;
  const bool big = source.size() >= kTrimAfterBytes;
  size_t next_trim = source.size() / kTrimsPerRender;
  cmark_node* previous = nullptr;
  for (cmark_node* block = cmark_node_first_child(doc.get()); block != nullptr;) {
    renderer.RenderRecursive(block, -1, &text);
    if (previous != nullptr) cmark_node_free(previous);
    previous = block;
    block = cmark_node_next(block);
    if (big && text.size() >= next_trim) {
      malloc_trim(0);
      next_trim += source.size() / kTrimsPerRender;
    }
  }
  if (previous != nullptr) cmark_node_free(previous);
  if (big) malloc_trim(0);
  trimTrailingNewlines(text);
  text.erase(0, text.find_first_not_of('\n'));
  return Description{std::move(text), renderer.TakeRefs()};
}

}  // namespace vintu::libs::mdrenderer
