// Lists passed to a statement as one bound parameter: a JSON array that the
// statement unpacks with json_each($n) (and a row's cells with value ->> i),
// so a list of any length reaches SQL without being spliced into the
// statement text.
#pragma once

#include "localdb/database_layer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "types/error.h"

namespace vintu::dbutils {

// The JSON array text of `values`, each one a JSON string with every quote,
// backslash and control character escaped; "[]" for an empty list. Errors: a
// value that is not valid UTF-8 (the library's message).
Result<std::string> ToJsonArray(const std::vector<std::string>& values);

// One cell of a row: a text or a whole number.
using JsonCell = std::variant<std::string_view, int64_t>;

// The JSON array of `rows`, each an array of its cells: texts as JSON
// strings (quotes, backslashes and control characters escaped), numbers as
// they are. Errors: a text that is not valid UTF-8 ("row R, cell C: not
// valid UTF-8").
Result<std::string> ToJsonRows(const std::vector<std::vector<JsonCell>>& rows);

}  // namespace vintu::dbutils
