// Identifiers: random version-4 UUIDs in their 36-character lower-case form.
#pragma once

#include <string>

namespace vintu {

std::string NewUuid();

}  // namespace vintu
