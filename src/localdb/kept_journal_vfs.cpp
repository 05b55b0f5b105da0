#include "localdb/kept_journal_vfs.h"

#include <sqlite3.h>
#include <unistd.h>

namespace vintu::localdb {
namespace {

// The layer's own data is the default layer it is built on: of the default
// layer's calls it copies, only its open reads that field, and the layer
// hands it the default layer itself.
sqlite3_vfs* base(sqlite3_vfs* kept) { return static_cast<sqlite3_vfs*>(kept->pAppData); }

int openKeptJournal(sqlite3_vfs* kept, const char* name, sqlite3_file* file, int flags,
                    int* out_flags) {
  sqlite3_vfs* under = base(kept);
  const bool existing_journal = (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0 &&
                                (flags & SQLITE_OPEN_CREATE) != 0 && name != nullptr &&
                                access(name, F_OK) == 0;
  if (existing_journal) {
    int rc = under->xOpen(under, name, file, flags & ~SQLITE_OPEN_CREATE, out_flags);
    // Gone since the check (moved away by "vintu clean"): created as usual.
    if (rc != SQLITE_CANTOPEN) return rc;
  }
  return under->xOpen(under, name, file, flags, out_flags);
}

}  // namespace

const char* KeptJournalVfs() {
  static sqlite3_vfs kept{};
  static const char* const name = []() -> const char* {
    sqlite3_vfs* under = sqlite3_vfs_find(nullptr);
    if (under == nullptr) return nullptr;
    kept = *under;
    kept.pNext = nullptr;
    kept.zName = "vintu-kept-journal";
    kept.pAppData = under;
    kept.xOpen = &openKeptJournal;
    return sqlite3_vfs_register(&kept, 0) == SQLITE_OK ? kept.zName : nullptr;
  }();
  return name;
}

}  // namespace vintu::localdb
