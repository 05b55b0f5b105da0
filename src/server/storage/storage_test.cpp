#include "server/storage/storage.h"

#include <atomic>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "server/storage/postgres_connection.h"
#include "server/storage/schema.h"
#include "server/storage/sqlite_connection.h"
#include "testutil/postgres_server.h"
#include "testutil/scoped_temp_dir.h"

namespace vintu::server::storage {
namespace {

// One database of either backend: opens servers' storages and raw connections on it.
struct Database {
  std::string url;
  Result<std::unique_ptr<Storage>> Open() const { return OpenStorage(url, 4); }
  Result<std::unique_ptr<Connection>> Connect() const {
    return url.starts_with("postgresql://") ? OpenPostgresConnection(url) : OpenSqliteConnection(url);
  }
};

const Account kAlice{"alice@example.com", "SHA256:alice", "QUxJQ0U="};
const Account kBob{"bob@example.com", "SHA256:bob", "Qk9C"};

void ExpectCode(ErrorCode code, const std::string& text, const Result<>& got) {
  ASSERT_FALSE(got);
  EXPECT_EQ(code, got.error().code) << got.error().text;
  EXPECT_EQ(text, got.error().text);
}

void ExpectAccount(Storage& s, const Account& want) {
  auto got = s.FindByFingerprint(want.Fingerprint);
  ASSERT_TRUE(got) << got.error().text;
  EXPECT_EQ(want.Email, got->Email);
  EXPECT_EQ(want.Fingerprint, got->Fingerprint);
  EXPECT_EQ(want.PublicKey, got->PublicKey);
}

void ExpectNoAccount(Storage& s, const std::string& fingerprint) {
  auto got = s.FindByFingerprint(fingerprint);
  ASSERT_FALSE(got);
  EXPECT_TRUE(IsNoRows(got.error()));
}

// Makes the database behind `conn` a version-1 one (as the previous release
// wrote it) holding the accounts with `emails`.
void MakeVersion1(Connection& conn, const std::vector<std::string>& emails) {
  const bool pg = conn.backend() == Backend::kPostgres;
  ASSERT_TRUE(conn.BeginSchemaChange());
  for (const char* sql :
       {pg ? "CREATE TABLE accounts (id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
             " email TEXT NOT NULL CONSTRAINT accounts_email_unique UNIQUE,"
             " fingerprint TEXT NOT NULL CONSTRAINT accounts_fingerprint_unique UNIQUE,"
             " public_key TEXT NOT NULL, created_at BIGINT NOT NULL)"
           : "CREATE TABLE accounts (id INTEGER PRIMARY KEY AUTOINCREMENT,"
             " email TEXT NOT NULL UNIQUE, fingerprint TEXT NOT NULL UNIQUE,"
             " public_key TEXT NOT NULL, created_at INTEGER NOT NULL)",
        pg ? "CREATE TABLE used_nonces (nonce TEXT NOT NULL CONSTRAINT used_nonces_pkey PRIMARY KEY,"
             " used_at BIGINT NOT NULL)"
           : "CREATE TABLE used_nonces (nonce TEXT NOT NULL PRIMARY KEY,"
             " used_at INTEGER NOT NULL) WITHOUT ROWID"}) {
    ASSERT_TRUE(conn.Run(sql, {}));
  }
  int n = 0;
  for (const std::string& email : emails) {
    ++n;
    ASSERT_TRUE(conn.Run("INSERT INTO accounts (email, fingerprint, public_key, created_at)"
                         " VALUES ($1, $2, 'eA==', 1)",
                         {email, "SHA256:v1-" + std::to_string(n)}));
  }
  ASSERT_TRUE(conn.SetSchemaVersion(1));
  ASSERT_TRUE(conn.Commit());
}

struct Case {
  const char* name;
  std::function<void(const Database&, Storage&)> run;
};

// The behaviour both backends share.
const std::vector<Case>& SharedCases() {
  static const std::vector<Case> cases = {
      {"registered accounts are found by fingerprint only",
       [](const Database&, Storage& s) {
         ASSERT_TRUE(s.Register(kAlice, {}));
         ExpectAccount(s, kAlice);
         ExpectNoAccount(s, "SHA256:nobody");
         ExpectNoAccount(s, "sha256:alice");
       }},
      {"a taken e-mail or key refuses the registration and writes nothing",
       [](const Database&, Storage& s) {
         ASSERT_TRUE(s.Register(kAlice, {}));
         ExpectCode(ErrorCode::kTaken, "e-mail already registered",
                    s.Register({kAlice.Email, "SHA256:other", "T1RIRVI="}, {"n1"}));
         ExpectNoAccount(s, "SHA256:other");
         ExpectCode(ErrorCode::kTaken, "key already registered",
                    s.Register({"other@example.com", kAlice.Fingerprint, "T1RIRVI="}, {"n1"}));
         // The refused registrations did not use up their nonce.
         EXPECT_TRUE(s.Consume({"n1"}));
         ExpectAccount(s, kAlice);
       }},
      {"a nonce is used once, by registration or consumption",
       [](const Database&, Storage& s) {
         ASSERT_TRUE(s.Register(kAlice, {"n1"}));
         ExpectCode(ErrorCode::kNonceUsed, "nonce already used", s.Register(kBob, {"n1"}));
         ExpectNoAccount(s, kBob.Fingerprint);
         ExpectCode(ErrorCode::kNonceUsed, "nonce already used", s.Consume({"n1"}));
         EXPECT_TRUE(s.Consume({"n2"}));
         ExpectCode(ErrorCode::kNonceUsed, "nonce already used", s.Consume({"n2"}));
         ExpectCode(ErrorCode::kMalformed, "empty nonce", s.Consume({}));
         // Empty nonces are not recorded.
         EXPECT_TRUE(s.Register(kBob, {}));
       }},
      {"the e-mail changes only for the matching account and a free address",
       [](const Database&, Storage& s) {
         ASSERT_TRUE(s.Register(kAlice, {}));
         ASSERT_TRUE(s.Register(kBob, {}));
         EXPECT_TRUE(IsNoRows(s.ChangeEmail(kAlice.Fingerprint, kBob.Email, "x@y.z", {}).error()));
         EXPECT_TRUE(IsNoRows(s.ChangeEmail("SHA256:nobody", kAlice.Email, "x@y.z", {}).error()));
         ExpectCode(ErrorCode::kTaken, "e-mail already registered",
                    s.ChangeEmail(kAlice.Fingerprint, kAlice.Email, kBob.Email, {"n1"}));
         ExpectAccount(s, kAlice);
         ASSERT_TRUE(s.ChangeEmail(kAlice.Fingerprint, kAlice.Email, "alice@new.example", {"n1"}));
         ExpectAccount(s, {"alice@new.example", kAlice.Fingerprint, kAlice.PublicKey});
         // The same request again: its nonce is spent and the old address is gone.
         ExpectCode(ErrorCode::kNonceUsed, "nonce already used",
                    s.ChangeEmail(kAlice.Fingerprint, kAlice.Email, "alice@new.example", {"n1"}));
         EXPECT_TRUE(IsNoRows(
             s.ChangeEmail(kAlice.Fingerprint, kAlice.Email, "alice@new.example", {}).error()));
       }},
      {"a key change replaces the key atomically; the old key finds nothing",
       [](const Database&, Storage& s) {
         ASSERT_TRUE(s.Register(kAlice, {}));
         ASSERT_TRUE(s.Register(kBob, {}));
         ExpectCode(ErrorCode::kTaken, "key already registered",
                    s.ChangeKey(kAlice.Fingerprint, kAlice.Email, kBob.Fingerprint, kBob.PublicKey, {}));
         EXPECT_TRUE(IsNoRows(s.ChangeKey(kAlice.Fingerprint, kBob.Email, "SHA256:new", "TkVX", {}).error()));
         ExpectAccount(s, kAlice);
         ASSERT_TRUE(s.ChangeKey(kAlice.Fingerprint, kAlice.Email, "SHA256:new", "TkVX", {"k1"}));
         ExpectNoAccount(s, kAlice.Fingerprint);
         ExpectAccount(s, {kAlice.Email, "SHA256:new", "TkVX"});
         // Replayed: the nonce is spent, and the old key is no longer registered.
         ExpectCode(ErrorCode::kNonceUsed, "nonce already used",
                    s.ChangeKey(kAlice.Fingerprint, kAlice.Email, "SHA256:new2", "TkVX", {"k1"}));
         EXPECT_TRUE(IsNoRows(
             s.ChangeKey(kAlice.Fingerprint, kAlice.Email, "SHA256:new2", "TkVX", {"k2"}).error()));
         // A refused change spends nothing.
         EXPECT_TRUE(s.Consume({"k2"}));
       }},
      {"values are bound, never spliced into SQL",
       [](const Database&, Storage& s) {
         const Account odd{"o'brien\"); DROP TABLE accounts; --@x", "SHA256:'; --", "J10="};
         ASSERT_TRUE(s.Register(odd, {"'); DELETE FROM used_nonces; --", {"'); --"}}));
         ExpectAccount(s, odd);
         ExpectCode(ErrorCode::kNonceUsed, "nonce already used",
                    s.Consume({"'); DELETE FROM used_nonces; --"}));
         ExpectCode(ErrorCode::kNonceUsed, "signature already used", s.Consume({"n1", {"'); --"}}));
         ASSERT_TRUE(s.SaveCalendar(s.FindByFingerprint(odd.Fingerprint)->Id, "'); --", 1));
         EXPECT_EQ("'); --", (*s.LoadCalendar(s.FindByFingerprint(odd.Fingerprint)->Id))->Ics);
       }},
      {"a second server on the same database sees accounts and nonces at once",
       [](const Database& db, Storage& s) {
         auto other = db.Open();
         ASSERT_TRUE(other) << other.error().text;
         ASSERT_TRUE(s.Register(kAlice, {}));
         ExpectAccount(**other, kAlice);
         ExpectCode(ErrorCode::kTaken, "e-mail already registered",
                    (*other)->Register({"ALICE@example.com", "SHA256:x", "eA=="}, {}));
         ASSERT_TRUE(s.Consume({"shared", {"sig"}}));
         ExpectCode(ErrorCode::kNonceUsed, "nonce already used", (*other)->Consume({"shared"}));
         ExpectCode(ErrorCode::kNonceUsed, "signature already used",
                    (*other)->Consume({"other", {"sig"}}));
         ASSERT_TRUE(
             (*other)->ChangeKey(kAlice.Fingerprint, kAlice.Email, "SHA256:new", "TkVX", {}));
         ExpectNoAccount(s, kAlice.Fingerprint);
       }},
      {"concurrent registrations and nonce uses through two servers: one wins",
       [](const Database& db, Storage& s) {
         auto other = db.Open();
         ASSERT_TRUE(other) << other.error().text;
         std::atomic<int> registered = 0, taken = 0, consumed = 0, refused = 0;
         std::vector<std::thread> threads;
         for (int i = 0; i < 8; ++i) {
           threads.emplace_back([&, i] {
             Storage& mine = i % 2 == 0 ? s : **other;
             Account a{"same@example.com", "SHA256:k" + std::to_string(i), "eA=="};
             auto r = mine.Register(a, {});
             if (r) {
               ++registered;
             } else if (r.error().code == ErrorCode::kTaken) {
               ++taken;
             }
             auto n = mine.Consume({"race"});
             if (n) {
               ++consumed;
             } else if (n.error().code == ErrorCode::kNonceUsed) {
               ++refused;
             }
           });
         }
         for (auto& t : threads) t.join();
         EXPECT_EQ(1, registered.load());
         EXPECT_EQ(7, taken.load());
         EXPECT_EQ(1, consumed.load());
         EXPECT_EQ(7, refused.load());
       }},
      {"addresses that differ only in ASCII case are one account",
       [](const Database&, Storage& s) {
         ASSERT_TRUE(s.Register(kAlice, {}));
         ExpectCode(ErrorCode::kTaken, "e-mail already registered",
                    s.Register({"Alice@EXAMPLE.com", "SHA256:other", "T1RIRVI="}, {}));
         ASSERT_TRUE(s.ChangeEmail(kAlice.Fingerprint, "ALICE@example.COM", "Alice@Example.com", {}));
         ExpectAccount(s, {"Alice@Example.com", kAlice.Fingerprint, kAlice.PublicKey});
         ASSERT_TRUE(s.ChangeKey(kAlice.Fingerprint, "alice@example.com", "SHA256:new", "TkVX", {}));
         // Other letters keep their case.
         ASSERT_TRUE(s.Register({"\xc3\x89ve@example.com", "SHA256:e1", "RTE="}, {}));
         EXPECT_TRUE(s.Register({"\xc3\xa9ve@example.com", "SHA256:e2", "RTI="}, {}));
       }},
      {"each signature is spent once, also beside a fresh nonce",
       [](const Database&, Storage& s) {
         ASSERT_TRUE(s.Register(kAlice, {"n1", {"d1", "d2"}}));
         ExpectCode(ErrorCode::kNonceUsed, "signature already used", s.Consume({"n2", {"d2"}}));
         ExpectCode(ErrorCode::kNonceUsed, "signature already used",
                    s.ChangeEmail(kAlice.Fingerprint, kAlice.Email, "a@x", {"n2", {"d1"}}));
         ExpectAccount(s, kAlice);
         // Nothing of the refused requests was recorded.
         EXPECT_TRUE(s.Consume({"n2", {"d3"}}));
       }},
      {"records spent before a time are forgotten, later ones kept",
       [](const Database&, Storage& s) {
         ASSERT_TRUE(s.Consume({"old", {"old-sig"}}));
         ASSERT_TRUE(s.ForgetSpentBefore(std::time(nullptr) - 60));
         ExpectCode(ErrorCode::kNonceUsed, "nonce already used", s.Consume({"old"}));
         ASSERT_TRUE(s.ForgetSpentBefore(std::time(nullptr) + 60));
         EXPECT_TRUE(s.Consume({"old", {"old-sig"}}));
       }},
      {"an account's calendar is saved, replaced and found by its id",
       [](const Database&, Storage& s) {
         ASSERT_TRUE(s.Register(kAlice, {}));
         ASSERT_TRUE(s.Register(kBob, {}));
         auto alice = s.FindByFingerprint(kAlice.Fingerprint);
         auto bob = s.FindByFingerprint(kBob.Fingerprint);
         ASSERT_TRUE(alice && bob);
         EXPECT_NE(alice->Id, bob->Id);
         EXPECT_EQ(std::nullopt, *s.LoadCalendar(alice->Id));
         ASSERT_TRUE(s.SaveCalendar(alice->Id, "first", 100));
         ASSERT_TRUE(s.SaveCalendar(alice->Id, "second", 200));
         auto got = s.LoadCalendar(alice->Id);
         ASSERT_TRUE(got && *got);
         EXPECT_EQ("second", (*got)->Ics);
         EXPECT_EQ(200, (*got)->UploadedAt);
         EXPECT_EQ(std::nullopt, *s.LoadCalendar(bob->Id));
         // The calendar stays with the account through a new key and address.
         ASSERT_TRUE(s.ChangeKey(kAlice.Fingerprint, kAlice.Email, "SHA256:new", "TkVX", {}));
         ASSERT_TRUE(s.ChangeEmail("SHA256:new", kAlice.Email, "a@new.example", {}));
         EXPECT_EQ("second", (*s.LoadCalendar(s.FindByFingerprint("SHA256:new")->Id))->Ics);
         EXPECT_TRUE(IsNoRows(s.SaveCalendar("999999", "x", 1).error()));
       }},
      {"a version 1 database is upgraded in place, its accounts kept",
       [](const Database& db, Storage&) {
         auto conn = db.Connect();
         ASSERT_TRUE(conn);
         // The fixture's storage already made this database; start again on a fresh one.
         for (const char* sql : {"DROP TABLE calendars", "DROP TABLE used_signatures",
                                 "DROP TABLE used_nonces", "DROP TABLE accounts"}) {
           ASSERT_TRUE((*conn)->Run(sql, {}));
         }
         MakeVersion1(**conn, {"Carol@Example.com"});
         auto upgraded = db.Open();
         ASSERT_TRUE(upgraded) << upgraded.error().text;
         ExpectAccount(**upgraded, {"Carol@Example.com", "SHA256:v1-1", "eA=="});
         ExpectCode(ErrorCode::kTaken, "e-mail already registered",
                    (*upgraded)->Register({"carol@example.COM", "SHA256:x", "eA=="}, {}));
         EXPECT_TRUE((*upgraded)->ChangeEmail("SHA256:v1-1", "carol@example.com", "c@x", {}));
       }},
      {"an upgrade that would merge two addresses is refused and changes nothing",
       [](const Database& db, Storage&) {
         auto conn = db.Connect();
         ASSERT_TRUE(conn);
         for (const char* sql : {"DROP TABLE calendars", "DROP TABLE used_signatures",
                                 "DROP TABLE used_nonces", "DROP TABLE accounts"}) {
           ASSERT_TRUE((*conn)->Run(sql, {}));
         }
         MakeVersion1(**conn, {"dan@example.com", "DAN@example.com"});
         auto refused = db.Open();
         ASSERT_FALSE(refused);
         EXPECT_TRUE(refused.error().text.starts_with("cannot upgrade the account database: two "
                                                      "accounts have e-mail addresses that differ"))
             << refused.error().text;
         ASSERT_TRUE((*conn)->BeginSchemaChange());
         EXPECT_EQ(1, *(*conn)->SchemaVersion());
         (*conn)->Rollback();
       }},
      {"reopening keeps the data at the current schema version",
       [](const Database& db, Storage& s) {
         ASSERT_TRUE(s.Register(kAlice, {"n1"}));
         auto again = db.Open();
         ASSERT_TRUE(again) << again.error().text;
         ExpectAccount(**again, kAlice);
         auto conn = db.Connect();
         ASSERT_TRUE(conn);
         ASSERT_TRUE((*conn)->BeginSchemaChange());
         EXPECT_EQ(CurrentSchemaVersion(), *(*conn)->SchemaVersion());
         (*conn)->Rollback();
       }},
      {"a database of a newer schema is refused",
       [](const Database& db, Storage&) {
         auto conn = db.Connect();
         ASSERT_TRUE(conn);
         ASSERT_TRUE((*conn)->BeginSchemaChange());
         ASSERT_TRUE((*conn)->SetSchemaVersion(99));
         ASSERT_TRUE((*conn)->Commit());
         auto opened = db.Open();
         ASSERT_FALSE(opened);
         EXPECT_EQ("database schema version 99 is newer than this server (2)", opened.error().text);
       }},
  };
  return cases;
}

void RunSharedCases(const std::function<Result<std::string>()>& new_database) {
  for (const Case& c : SharedCases()) {
    SCOPED_TRACE(c.name);
    auto url = new_database();
    ASSERT_TRUE(url) << url.error().text;
    Database db{*url};
    auto storage = db.Open();
    ASSERT_TRUE(storage) << storage.error().text;
    c.run(db, **storage);
  }
}

TEST(Storage, SqliteBackend) {
  testutil::ScopedTempDir dir;
  int n = 0;
  RunSharedCases([&]() -> Result<std::string> { return dir.File(std::to_string(++n) + ".db"); });
}

TEST(Storage, PostgresBackend) {
  auto server = testutil::PostgresServer::Start();
  ASSERT_TRUE(server) << server.error().text;
  RunSharedCases([&] { return (*server)->NewDatabase(); });
}

TEST(Storage, OpenReportsUnreachableDatabases) {
  auto pg = OpenStorage("postgresql://vintu:secret@127.0.0.1:1/x", 1);
  ASSERT_FALSE(pg);
  EXPECT_TRUE(pg.error().text.starts_with("connect to PostgreSQL: ")) << pg.error().text;
  EXPECT_EQ(std::string::npos, pg.error().text.find("secret"));
  auto sqlite = OpenStorage("/nonexistent-dir/accounts.db", 1);
  ASSERT_FALSE(sqlite);
  EXPECT_EQ("open /nonexistent-dir/accounts.db: unable to open database file", sqlite.error().text);
}

}  // namespace
}  // namespace vintu::server::storage
