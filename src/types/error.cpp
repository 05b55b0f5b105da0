/*
 * Builds the fixed no-rows error and the kIO error for a failed system call on a path.
 */
#include "types/error.h"

#include <cctype>
#include <cstring>

namespace vintu {

Error NoRows() { return Error{ErrorCode::kNoRows, "sql: no rows in result set"}; }

Error ErrnoError(std::string_view op, std::string_view path, int errnum) {
  std::string reason = std::strerror(errnum);
  // Only the first letter is lower-cased, so a reason such as "Permission denied" reads
  // "permission denied" after the colon.
  if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  std::string text;
  text.append(op).append(" ").append(path).append(": ").append(reason);
  return Error{ErrorCode::kIO, std::move(text)};
}

}  // namespace vintu
