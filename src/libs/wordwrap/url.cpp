// Telling URLs from other words, by the RFC 3986 grammar.
#include <dlfcn.h>

#include <optional>
#include <string_view>

#include <uriparser/Uri.h>

#include "libs/wordwrap/wordwrap.h"
#include "libs/wordwrap/wordwrap_internal.h"
#include "logger/logger.h"

namespace vintu::libs::wordwrap {
namespace {

// uriparser is loaded on first use rather than at start-up: only wrapped
// descriptions ask whether a word is a URL, and every command would
// otherwise pay for loading the library.
constexpr char kUriParserLibrary[] = "liburiparser.so.1";

struct UriParser {
  decltype(&uriParseSingleUriExA) parse = nullptr;
  decltype(&uriFreeUriMembersA) free = nullptr;
};

std::optional<UriParser> loadUriParser() {
  // Never closed: the library stays until the process exits.
  void* handle = dlopen(kUriParserLibrary, RTLD_NOW | RTLD_LOCAL);
  UriParser parser;
  if (handle != nullptr) {
    parser.parse =
        reinterpret_cast<decltype(parser.parse)>(dlsym(handle, "uriParseSingleUriExA"));
    parser.free = reinterpret_cast<decltype(parser.free)>(dlsym(handle, "uriFreeUriMembersA"));
  }
  if (parser.parse == nullptr || parser.free == nullptr) {
    const char* reason = dlerror();
    logger::Errorf("Links in descriptions are wrapped like words: {}",
                   reason != nullptr ? reason : kUriParserLibrary);
    return std::nullopt;
  }
  return parser;
}

// The library's functions; nullptr when it cannot be loaded.
const UriParser* uriParser() {
  static const std::optional<UriParser> loaded = loadUriParser();
  return loaded ? &*loaded : nullptr;
}

}  // namespace

bool IsURL(std::string_view word) {
  if (word.empty()) return false;
  const UriParser* parser = uriParser();
  if (parser == nullptr) return false;
  UriUriA uri;
  if (parser->parse(&uri, word.data(), word.data() + word.size(), nullptr) != URI_SUCCESS) {
    return false;
  }
  const bool has_scheme = uri.scheme.first != nullptr && uri.scheme.afterLast > uri.scheme.first;
  parser->free(&uri);
  return has_scheme;
}

std::string_view WithoutReferenceMark(std::string_view word) {
  if (!word.ends_with(']')) return word;
  const size_t open = word.rfind('[');
  if (open == std::string_view::npos || open + 2 == word.size()) return word;
  for (size_t i = open + 1; i + 1 < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') return word;
  }
  return word.substr(0, open);
}

bool IsLinkWord(std::string_view word) { return IsURL(WithoutReferenceMark(word)); }

}  // namespace vintu::libs::wordwrap
