// Telling URLs from other words, by the RFC 3986 grammar.
#include <string_view>

#include <uriparser/Uri.h>

#include "libs/wordwrap/wordwrap.h"
#include "libs/wordwrap/wordwrap_internal.h"

namespace vintu::libs::wordwrap {

bool IsURL(std::string_view word) {
  if (word.empty()) return false;
  UriUriA uri;
  if (uriParseSingleUriExA(&uri, word.data(), word.data() + word.size(), nullptr) != URI_SUCCESS) {
    return false;
  }
  const bool has_scheme = uri.scheme.first != nullptr && uri.scheme.afterLast > uri.scheme.first;
  uriFreeUriMembersA(&uri);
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
