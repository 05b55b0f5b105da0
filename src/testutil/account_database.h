// A readable copy of the whole account database of vintu-server, for tests
// that check what a request wrote, or that it wrote nothing.
#pragma once

#include <string>

namespace vintu::testutil {

// The database at `db` (an SQLite path or a postgresql:// URL) as text: a
// line "account <email> <fingerprint> <public key>" per account in the order
// of creation, a line "calendar <email> <bytes> <uploaded at>" per uploaded
// calendar, then a line "nonce <nonce>" per spent nonce and "signature
// <digest>" per spent signature, each in the database's order of text.
// "error: <reason>" when it cannot be read.
std::string DumpAccountDatabase(const std::string& db);

}  // namespace vintu::testutil
