// Telling URLs from other words, by the RFC 3986 grammar.
#include <string_view>

#include <uriparser/Uri.h>

#include "libs/pgcliww/pgcliww.h"

namespace vintu::libs::pgcliww {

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

}  // namespace vintu::libs::pgcliww
