/*
 * Decodes a query into a multimap with uriparser, keeping repeated names and turning missing keys
 * or values into empty strings.
 */
#include "server/query_string.h"

#include <uriparser/Uri.h>

namespace vintu::server {

std::multimap<std::string, std::string> ParseQuery(std::string_view query) {
  std::multimap<std::string, std::string> params;
  UriQueryListA* list = nullptr;
  int count = 0;
  // An empty or unparsable query gives an empty map.
  if (query.empty() ||
      uriDissectQueryMallocA(&list, &count, query.data(), query.data() + query.size()) != URI_SUCCESS) {
    return params;
  }
  for (const UriQueryListA* item = list; item != nullptr; item = item->next) {
    params.emplace(item->key != nullptr ? item->key : "", item->value != nullptr ? item->value : "");
  }
  uriFreeQueryListA(list);
  return params;
}

}  // namespace vintu::server
