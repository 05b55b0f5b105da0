/*
 * Makes a uniquely named directory under the system temporary directory and removes it with all
 * its contents on destruction, while ReadFile and WriteFile move whole files as raw bytes. Errors
 * are swallowed throughout: a failed mkdtemp leaves an empty path, which the destructor skips.
 */
#include "testutil/scoped_temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vintu::testutil {

ScopedTempDir::ScopedTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vintu-test-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place, so the pattern needs the writable buffer of a
  // std::string.
  char* made = mkdtemp(pattern.data());
  path_ = made != nullptr ? made : "";
}

ScopedTempDir::~ScopedTempDir() {
  if (path_.empty()) return;
  std::error_code ignored;
  // Restore write permission removed by tests so that the tree can be deleted.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

}  // namespace vintu::testutil
