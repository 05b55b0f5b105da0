// The query of a request target, decoded into its names and values.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace vintu::server {

// The parameters of `query` (the target's text after "?", without it):
// name=value pairs separated by "&", each percent-decoded, with "+" read as
// a space (the form of HTML forms and of vintu's signed queries). A pair
// without "=" has an empty value. Decoding is done by uriparser.
std::multimap<std::string, std::string> ParseQuery(std::string_view query);

}  // namespace vintu::server
