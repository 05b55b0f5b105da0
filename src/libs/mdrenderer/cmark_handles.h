// Owners of cmark-gfm's objects: each frees its object when it goes.
#pragma once

#include <memory>

#include <cmark-gfm.h>

namespace vintu::libs::mdrenderer {

struct ParserFree {
  void operator()(cmark_parser* p) const { cmark_parser_free(p); }
};
struct NodeFree {
  void operator()(cmark_node* n) const { cmark_node_free(n); }
};
struct IterFree {
  void operator()(cmark_iter* i) const { cmark_iter_free(i); }
};

using ParserHandle = std::unique_ptr<cmark_parser, ParserFree>;
using NodeHandle = std::unique_ptr<cmark_node, NodeFree>;
using IterHandle = std::unique_ptr<cmark_iter, IterFree>;

}  // namespace vintu::libs::mdrenderer
