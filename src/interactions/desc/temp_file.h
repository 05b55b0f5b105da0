// The temporary file a description is edited in: "vintu-<n>" under $TMPDIR
// (or "/tmp"), readable by its owner only.
#pragma once

#include <string>
#include <string_view>

#include "fileio/temp_file.h"
#include "types/error.h"

namespace vintu::interactions::desc {

// The directory DescTempFile uses: $TMPDIR when non-empty, else "/tmp".
std::string DescTempDir();

// Creates a new file "vintu-<n>" in DescTempDir() holding `desc`, with
// permission bits 0600, n drawn from the system's random source (see
// fileio::TempFile::Create, which also gives the errors). The file is
// removed when the returned owner goes, unless kept.
Result<fileio::TempFile> DescTempFile(std::string_view desc);

}  // namespace vintu::interactions::desc
