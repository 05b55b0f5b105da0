// Baseline for the start-up benchmark: the least a command can do, which is
// open the database file and run one SELECT.
#include <sqlite3.h>

#include <cstdio>

int main() {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2("database.db", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 1;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT cursor FROM cursors WHERE type = 'user'", -1, &stmt,
                         nullptr) != SQLITE_OK) {
    return 1;
  }
  int rc = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rc == SQLITE_ROW ? 0 : 1;
}
