// Lists of texts passed to a statement as one bound parameter: a JSON array
// that the statement unpacks with json_each($n), so a list of any length
// reaches SQL without being spliced into the statement text.
#pragma once

#include "localdb/database_layer.h"

#include <string>
#include <vector>

#include "types/error.h"

namespace vintu::dbutils {

// The JSON array text of `values`, each one a JSON string with every quote,
// backslash and control character escaped; "[]" for an empty list. Errors: a
// value that is not valid UTF-8 (the library's message).
Result<std::string> ToJsonArray(const std::vector<std::string>& values);

}  // namespace vintu::dbutils
