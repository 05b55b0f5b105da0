// The JSON text of signed records: a compact object of string values, keys
// in the order given, written byte for byte the same on every run and by
// every party, because these bytes are what gets signed.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace vintu::requests {

struct JSONField {
  std::string_view Key;
  std::string_view Value;
};

// {"k1":"v1","k2":"v2"}: no spaces or line breaks; keys and values written
// by AppendJSONString.
std::string EncodeJSONObject(std::initializer_list<JSONField> fields);

// Appends `text` as a quoted JSON string. \" and \\ for the quote and the
// backslash; \n, \r and \t; \u00XX (lower-case hex) for the other control
// characters and for <, > and &; \u2028 and \u2029 for those two
// characters; \ufffd for each byte that is not part of valid UTF-8. All
// other characters are copied unchanged.
void AppendJSONString(std::string* out, std::string_view text);

}  // namespace vintu::requests
