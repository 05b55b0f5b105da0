/*
 * Picks the directory for the description's temporary file from TMPDIR and creates the file there
 * through fileio::TempFile.
 */
#include "interactions/desc/temp_file.h"

#include <cstdlib>

namespace vintu::interactions::desc {

std::string DescTempDir() {
  const char* dir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  if (dir != nullptr && *dir != '\0') return dir;
  return "/tmp";
}

Result<fileio::TempFile> DescTempFile(std::string_view desc) {
  return fileio::TempFile::Create(DescTempDir(), "vintu-", desc, 0600);
}

}  // namespace vintu::interactions::desc
