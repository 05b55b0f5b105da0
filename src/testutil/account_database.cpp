#include "testutil/account_database.h"

#include <fmt/format.h>

#include "server/storage/postgres_connection.h"
#include "server/storage/sqlite_connection.h"

namespace vintu::testutil {

std::string DumpAccountDatabase(const std::string& db) {
  auto conn = db.starts_with("postgresql://") ? server::storage::OpenPostgresConnection(db)
                                              : server::storage::OpenSqliteConnection(db);
  if (!conn) return "error: " + conn.error().text;
  auto accounts =
      (*conn)->Run("SELECT email, fingerprint, public_key FROM accounts ORDER BY id", {});
  if (!accounts) return "error: " + accounts.error().text;
  auto calendars = (*conn)->Run(
      "SELECT a.email, length(c.ics), c.uploaded_at FROM calendars c"
      " JOIN accounts a ON a.id = c.account_id ORDER BY a.id",
      {});
  if (!calendars) return "error: " + calendars.error().text;
  auto nonces = (*conn)->Run("SELECT nonce FROM used_nonces ORDER BY nonce", {});
  if (!nonces) return "error: " + nonces.error().text;
  auto signatures = (*conn)->Run("SELECT digest FROM used_signatures ORDER BY digest", {});
  if (!signatures) return "error: " + signatures.error().text;
  std::string out;
  for (const auto& row : *accounts) {
    out += fmt::format("account {} {} {}\n", row[0], row[1], row[2]);
  }
  for (const auto& row : *calendars) out += fmt::format("calendar {} {} {}\n", row[0], row[1], row[2]);
  for (const auto& row : *nonces) out += fmt::format("nonce {}\n", row[0]);
  for (const auto& row : *signatures) out += fmt::format("signature {}\n", row[0]);
  return out;
}

}  // namespace vintu::testutil
