// The temporary file a description is edited in: "vintu-<n>" under $TMPDIR
// (or "/tmp"), created exclusively so that no existing file or link is used.
#pragma once

#include <string>
#include <string_view>

#include "types/error.h"

namespace vintu::interactions::desc {

// Creates a new file "vintu-<n>" holding `desc` and returns its path. The
// directory is $TMPDIR when non-empty, else "/tmp"; n is drawn in [0, 65536)
// from a generator seeded with the current Unix time, and redrawn when the
// name is taken. The file is created with permission bits 0666 before the
// umask and never through an existing file or symbolic link. The caller owns
// the file and removes it. Errors: the creation error ("open <path>: file
// exists" once every attempt found its name taken), or the write error, in
// which case no file is left.
Result<std::string> DescTempFile(std::string_view desc);

}  // namespace vintu::interactions::desc
