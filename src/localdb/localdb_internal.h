// Test hooks of localdb: other handles in place of the configured file.
#pragma once

#include "localdb/database_layer.h"

#include <string>

#include "types/error.h"

namespace vintu::localdb {

// Replaces the process-wide handle with a fresh in-memory database (no tables).
Result<> OpenInMemoryForTesting();

// Opens the handle on the file at `path`, creating it when missing.
Result<> OpenFileForTesting(const std::string& path);

}  // namespace vintu::localdb
