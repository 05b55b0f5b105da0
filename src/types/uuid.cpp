#include "types/uuid.h"

#include <uuid/uuid.h>

namespace vintu {

std::string NewUuid() {
  uuid_t raw;
  uuid_generate_random(raw);
  char text[37];
  uuid_unparse_lower(raw, text);
  return std::string(text, 36);
}

}  // namespace vintu
