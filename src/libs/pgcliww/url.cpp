// Telling URLs from other words, by the RFC 3986 grammar.
#include <dlfcn.h>

#include <string_view>

#include <uriparser/Uri.h>

#include "libs/pgcliww/pgcliww.h"
#include "logger/logger.h"

namespace vintu::libs::pgcliww {
namespace {

constexpr char kUriparserLibrary[] = "liburiparser.so.1";

// The uriparser functions IsURL calls, typed by uriparser's own declarations.
using ParseSingleUriExFn = decltype(&uriParseSingleUriExA);
using FreeUriMembersFn = decltype(&uriFreeUriMembersA);

struct Uriparser {
  ParseSingleUriExFn parse = nullptr;  // both null when the library is unusable
  FreeUriMembersFn free_members = nullptr;
};

std::string_view lastDlError() {
  const char* error = dlerror();
  return error != nullptr ? error : "unknown error";
}

// Loads liburiparser on the first call and keeps it loaded for the rest of
// the process. Logs at debug level, once, when the library or one of its
// functions cannot be found.
const Uriparser& uriparser() {
  static const Uriparser loaded = [] {
    void* handle = dlopen(kUriparserLibrary, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      logger::Debugf("Could not load {}: {}", kUriparserLibrary, lastDlError());
      return Uriparser{};
    }
    Uriparser found{
        reinterpret_cast<ParseSingleUriExFn>(dlsym(handle, "uriParseSingleUriExA")),
        reinterpret_cast<FreeUriMembersFn>(dlsym(handle, "uriFreeUriMembersA")),
    };
    if (found.parse == nullptr || found.free_members == nullptr) {
      logger::Debugf("Could not find the URI parser in {}: {}", kUriparserLibrary, lastDlError());
      dlclose(handle);
      return Uriparser{};
    }
    return found;
  }();
  return loaded;
}

}  // namespace

// uriparser comes only as a shared library, and only the description
// renderer asks whether a word is a URL. Linking it would make every command
// pay for loading it at start-up, so it is loaded here on first use instead.
bool IsURL(std::string_view word) {
  if (word.empty()) return false;
  const Uriparser& parser = uriparser();
  if (parser.parse == nullptr) return false;
  UriUriA uri;
  if (parser.parse(&uri, word.data(), word.data() + word.size(), nullptr) != URI_SUCCESS) {
    return false;
  }
  const bool has_scheme = uri.scheme.first != nullptr && uri.scheme.afterLast > uri.scheme.first;
  parser.free_members(&uri);
  return has_scheme;
}

}  // namespace vintu::libs::pgcliww
