// End-to-end: the account commands of vintu against vintu-server, on SQLite
// and on a PostgreSQL server the test starts; two servers sharing one
// PostgreSQL database; and refused requests (replayed, tampered, truncated,
// oversized) that must leave the account database as it was. The servers
// listen on free loopback ports with a certificate made for the run.
#include <signal.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include "signing/ssh/base64.h"
#include "signing/ssh/private_key.h"
#include "signing/ssh/public_key.h"
#include "testutil/account_database.h"
#include "testutil/postgres_server.h"
#include "testutil/run_vintu.h"
#include "testutil/scoped_temp_dir.h"
#include "testutil/server_process.h"
#include "testutil/signed_requests.h"
#include "testutil/ssh_tools.h"

namespace vintu {
namespace {

namespace ssh = libs::ssh;
using testutil::KeygenFingerprint;
using testutil::ReadFile;
using testutil::RunOptions;
using testutil::RunResult;
using testutil::ServerProcess;
using testutil::SignedBody;

enum class Backend { kSqlite, kPostgres };

// When `from` is missing, a non-fatal test failure is reported and the text comes back unchanged,
// so a tampering step that changes nothing cannot pass unnoticed.
std::string ReplaceFirst(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(std::string::npos, at) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The base64 blob of a .pub file: its middle field.
std::string PubBase64(const std::string& pub_path) {
  std::string line = ReadFile(pub_path);
  // This is the field between the first and second spaces of "type blob comment"; with no second
  // space, substr takes the rest of the line.
  size_t start = line.find(' ') + 1;
  return line.substr(start, line.find(' ', start) - start);
}

// How many lines of `text` start with `prefix`.
size_t CountLines(const std::string& text, const std::string& prefix) {
  size_t n = 0;
  // The search moves on by the length of the prefix after each match. A match counts only at the
  // start of the text or just after a newline.
  for (size_t at = 0; (at = text.find(prefix, at)) != std::string::npos; at += prefix.size()) {
    if (at == 0 || text[at - 1] == '\n') ++n;
  }
  return n;
}

// Servers on one database of the chosen backend, a certificate made for the
// run, a home directory with a default key pair, and a vintu work directory.
class ServerFixture {
 public:
  // SetUp must succeed before StartServer or Vintu is used.
  explicit ServerFixture(Backend backend) : backend_(backend) {}

  // Makes the certificate, the database and the default key; false (and a
  // test failure) when any of them fails.
  bool SetUp() {
    // Ignoring SIGPIPE lets a write to a closed connection fail with an error instead of ending
    // the test process.
    signal(SIGPIPE,
           SIG_IGN);  // a write to a closed connection is an error value
    // The certs directory supplies server.pem and server.key to the servers and ca.pem to the
    // clients.
    if (!testutil::MakeDevCert(dir_.File("certs"))) {
      ADD_FAILURE() << "no certificate";
      return false;
    }
    if (backend_ == Backend::kPostgres) {
      auto started = testutil::PostgresServer::Start();
      if (!started) {
        ADD_FAILURE() << "PostgreSQL: " << started.error().text;
        return false;
      }
      postgres_ = std::move(*started);
      // Each fixture gets its own new database on the started server, and its URL is passed as
      // --db.
      auto url = postgres_->NewDatabase();
      if (!url) {
        ADD_FAILURE() << url.error().text;
        return false;
      }
      db_ = *url;
    } else {
      // For SQLite, the database is a file in the run's directory.
      db_ = dir_.File("accounts.db");
    }
    std::filesystem::create_directory(home_.File(".ssh"));
    // The key is made under the temporary HOME's .ssh, with no passphrase, so the client can offer
    // its path as the default.
    key_ = testutil::MakeKey(home_.File(".ssh"), "id_ed25519", {"-t", "ed25519", "-N", ""});
    // An empty path means the key could not be made.
    return !key_.empty();
  }

  // Starts one more server on the database.
  ServerProcess* StartServer() {
    auto server = ServerProcess::Start({"--cert", dir_.File("certs/server.pem"), "--key",
                                        dir_.File("certs/server.key"), "--db", db_, "--calendar",
                                        dir_.path(), "--workers", "2"});
    if (!server) {
      ADD_FAILURE() << server.error().text;
      return nullptr;
    }
    // The servers are held through unique_ptr, so the returned pointer stays valid as more servers
    // are added.
    servers_.push_back(std::move(*server));
    return servers_.back().get();
  }

  // Runs vintu against `server`, trusting the run's CA only, with no agent.
  RunResult Vintu(const ServerProcess& server, const std::vector<std::string>& args,
                  const std::string& input) const {
    RunOptions o;
    // HOME leads the client to the fixture's key, and SSL_CERT_FILE makes it trust only the run's
    // CA.
    o.set_env = {{"VINTU_SERVER", fmt::format("https://127.0.0.1:{}", server.port())},
                 {"SSL_CERT_FILE", dir_.File("certs/ca.pem")},
                 {"HOME", home_.path()},
                 {"no_proxy", "127.0.0.1"}};
    // With no SSH_AUTH_SOCK there is no agent, so the client signs with the key file and says so.
    // The other two variables are removed so they cannot add other trusted certificates.
    o.unset_env = {"SSH_AUTH_SOCK", "CURL_CA_BUNDLE", "SSL_CERT_DIR"};
    // The stdin text answers the command's prompts in order.
    o.stdin_text = input;
    return work_.Run(args, o);
  }

  // An HTTPS client of `server` that trusts only the run's CA.
  std::unique_ptr<httplib::SSLClient> Client(const ServerProcess& server) const {
    auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", server.port());
    client->set_ca_cert_path(dir_.File("certs/ca.pem").c_str());
    client->enable_server_certificate_verification(true);
    client->set_read_timeout(20, 0);
    return client;
  }

  // The dump has one line per record, such as "account ..." and "nonce ..." lines, so tests can
  // compare it as a whole or count its lines.
  std::string Dump() const { return testutil::DumpAccountDatabase(db_); }
  std::string SecurityTable() const {
    // The table runs from the "[Security]" header to the end of the file, or is empty when there
    // is no such header.
    std::string text = ReadFile(work_.File("config.toml"));
    size_t at = text.find("[Security]");
    return at == std::string::npos ? "" : text.substr(at);
  }
  // Sets a working day from 1:00 to midnight, so that the autoscheduler
  // always has time left to plan.
  void OpenAllDay() const {
    std::string text = ReadFile(work_.File("config.toml"));
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"day_start = 9\n", "day_start = 1\n"},
          {"day_end = 5\n", "day_end = 24\n"}}) {
      size_t at = text.find(from);
      // ASSERT_NE returns from this void function at once, so a config without the expected line
      // is left unchanged.
      ASSERT_NE(std::string::npos, at) << text;
      text.replace(at, from.size(), to);
    }
    testutil::WriteFile(work_.File("config.toml"), text);
  }
  const std::string& key() const { return key_; }
  const testutil::ScopedTempDir& home() const { return home_; }
  const testutil::ScopedTempDir& dir() const { return dir_; }

 private:
  Backend backend_;
  std::unique_ptr<testutil::PostgresServer> postgres_;  // stopped after the servers
  testutil::ScopedTempDir dir_;
  testutil::ScopedTempDir home_;
  testutil::Scratch work_;
  std::string db_;
  std::string key_;
  // These are declared last, so they are destroyed first: the servers stop before the database and
  // the directories they use go away.
  std::vector<std::unique_ptr<ServerProcess>> servers_;
};

// A transport failure turns into a negative httplib error code, so it can never equal an expected
// HTTP status.
int Status(const httplib::Result& r) { return r ? r->status : -static_cast<int>(r.error()); }

class E2EServerAccounts : public testing::TestWithParam<Backend> {
 protected:
  // A failed fixture setup stops the test before any server is started.
  void SetUp() override { ASSERT_TRUE(fx_.SetUp()); }
  ServerFixture fx_{GetParam()};
};

TEST_P(E2EServerAccounts, RegisterChangeEmailAndChangeKeyEndToEnd) {
  ServerProcess* server = fx_.StartServer();
  ASSERT_TRUE(server);
  const std::string key = fx_.key();
  const std::string fingerprint = KeygenFingerprint(key + ".pub");

  // The input answers three prompts: the e-mail, an empty line that accepts the default key path,
  // and "y" to confirm.
  RunResult reg = fx_.Vintu(*server, {"register"}, "me@example.com\n\ny\n");
  EXPECT_EQ(0, reg.status) << reg.err;
  EXPECT_EQ(
      "Email: Signing request with private key...\nEnter private key location "
      "(" +
          key +
          "): Registering keys with email me@example.com, is this OK (y/n)? "
          "Registration successful, saving to local config...\n"
          "Config updated! You are registered :)\n",
      reg.out);
  std::string registered = fx_.Dump();
  // The account line holds the e-mail, the key's fingerprint and its base64 blob, and registering
  // spends one nonce.
  EXPECT_EQ("account me@example.com " + fingerprint + " " + PubBase64(key + ".pub") + "\n",
            registered.substr(0, registered.find("nonce ")));
  EXPECT_EQ(1u, CountLines(registered, "nonce "));

  RunResult email = fx_.Vintu(*server, {"change", "email", "new@example.com"}, "");
  EXPECT_EQ(0, email.status) << email.err;
  EXPECT_EQ("Cannot connect to ssh-agent, manually signing...\nOK.\n", email.out);

  // The new key uses ecdsa rather than ed25519 and reads its path from stdin.
  std::string fresh = testutil::MakeKey(fx_.home().path(), "fresh", {"-t", "ecdsa", "-N", ""});
  RunResult change = fx_.Vintu(*server, {"change", "key"}, fresh + "\n");
  EXPECT_EQ(0, change.status) << change.err;
  EXPECT_EQ(
      "Cannot connect to ssh-agent, manually signing...\nEnter new "
      "private key location: "
      "Config updated!\nOK. Your keys have been changed successfully.\n",
      change.out);
  const std::string fresh_fingerprint = KeygenFingerprint(fresh + ".pub");
  // The config now names the new key and holds the changed e-mail.
  EXPECT_EQ("[Security]\npublic_key_fingerprint = '" + fresh_fingerprint +
                "'\nprivate_key_location = '" + fresh + "'\nemail = 'new@example.com'\n",
            fx_.SecurityTable());

  // The new key signs from now on.
  RunResult again = fx_.Vintu(*server, {"change", "email", "third@example.com"}, "");
  EXPECT_EQ(0, again.status) << again.err;
  EXPECT_EQ("Cannot connect to ssh-agent, manually signing...\nOK.\n", again.out);
  std::string dump = fx_.Dump();
  EXPECT_TRUE(dump.starts_with("account third@example.com " + fresh_fingerprint + " ")) << dump;
  EXPECT_EQ(1u, CountLines(dump, "account "));
  EXPECT_EQ(4u, CountLines(dump, "nonce "));  // register, the key change and the two e-mail changes

  // A second registration of the configured address is refused and saves
  // nothing.
  std::string before = fx_.SecurityTable();
  // An empty e-mail answer falls back to the configured address, which is already registered.
  RunResult taken = fx_.Vintu(*server, {"register"}, "\ny\n");
  EXPECT_EQ(1, taken.status);
  EXPECT_TRUE(taken.out.ends_with("Registration failed: 409 e-mail already registered\n\n"))
      << taken.out;
  // A refused registration changes neither the local config nor the server's database.
  EXPECT_EQ(before, fx_.SecurityTable());
  EXPECT_EQ(dump, fx_.Dump());
}

// An iCalendar file with one event at 10:00 today, local time.
std::string TodaysCalendar(const std::string& summary) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r gives the current local date; tm_year counts from 1900 and tm_mon from 0.
  localtime_r(&now, &local);
  const std::string day =
      fmt::format("{:04}{:02}{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  // The event runs from 10:00 to 10:30 with no zone, written with CRLF line endings.
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//vintu//e2e//EN\r\nBEGIN:VEVENT\r\n"
         "UID:upload\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:" +
         day + "T100000\r\nDTEND:" + day + "T103000\r\nSUMMARY:" + summary +
         "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

TEST_P(E2EServerAccounts, ACalendarUploadedThroughThePrintedPageIsTheAccountsAlone) {
  ServerProcess* server = fx_.StartServer();
  ASSERT_TRUE(server);
  RunResult reg = fx_.Vintu(*server, {"register"}, "me@example.com\n\ny\n");
  ASSERT_EQ(0, reg.status) << reg.out << reg.err;

  // The address the autoscheduler prints opens the page in a browser.
  fx_.OpenAllDay();
  // The autoscheduler prints the calendar page address; "n" answers its prompt.
  RunResult sched = fx_.Vintu(*server, {"autoscheduler"}, "n\n");
  const std::string base = fmt::format("https://127.0.0.1:{}", server->port());
  size_t at = sched.out.find(base + "/calendar?");
  ASSERT_NE(std::string::npos, at) << sched.out << sched.err;
  // page_path is the "/calendar?..." part of the printed address, from just after the base to the
  // end of that line.
  const std::string page_path = sched.out.substr(at + base.size(), sched.out.find('\n', at) - at - base.size());
  auto client = fx_.Client(*server);
  auto page = client->Get(page_path);
  ASSERT_TRUE(page);
  EXPECT_EQ(200, page->status);
  EXPECT_NE(std::string::npos, page->body.find("<strong>me@example.com</strong>"));
  EXPECT_NE(std::string::npos, page->body.find("No calendar is provided"));
  // The page must send no referrer, so its address is not passed on to other sites.
  EXPECT_EQ("no-referrer", page->get_header_value("Referrer-Policy"));

  // The browser posts the form's file to the page's own address.
  httplib::MultipartFormDataItems form = {
      {"calendar", TodaysCalendar("Uploaded event"), "work.ics", "text/calendar"}};
  // The form is posted back to the same path, query string included.
  auto saved = client->Post(page_path, form);
  ASSERT_TRUE(saved);
  EXPECT_EQ(200, saved->status) << saved->body;
  EXPECT_NE(std::string::npos, saved->body.find("Calendar saved: 1 event.")) << saved->body;
  EXPECT_TRUE(fx_.Dump().find("\ncalendar me@example.com ") != std::string::npos) << fx_.Dump();
  // A file that is not a calendar is refused with 400.
  auto refused = client->Post(page_path, httplib::MultipartFormDataItems{
                                             {"calendar", "not a calendar", "x.ics", "text/calendar"}});
  ASSERT_TRUE(refused);
  EXPECT_EQ(400, refused->status);

  auto key = ssh::ParsePrivateKey(ReadFile(fx_.key()), "");
  ASSERT_TRUE(key);
  // calendar_wait is signed with the account's key and a fresh nonce, and it returns the events as
  // JSON.
  auto events = client->Get("/calendar_wait?" +
                            testutil::SignedQueryString(*key, testutil::FreshNonce()));
  ASSERT_TRUE(events);
  EXPECT_NE(std::string::npos, events->body.find("\"summary\":\"Uploaded event\"")) << events->body;

  // Whoever registers the address the owner left gets no calendar with it.
  RunResult moved = fx_.Vintu(*server, {"change", "email", "moved@example.com"}, "");
  ASSERT_EQ(0, moved.status) << moved.out << moved.err;
  const ssh::Signer mallory = testutil::NewSigner(fx_.dir().path(), "mallory", "ed25519");
  // A different key registers the old address in other letters, which succeeds because the owner
  // has moved away from it.
  SignedBody claim = testutil::RegisterBody(mallory, "ME@example.com", testutil::FreshNonce());
  ASSERT_EQ(201, Status(client->Post("/register", claim.Body, claim.ContentType)));
  auto none = client->Get("/calendar_wait?" +
                          testutil::SignedQueryString(mallory, testutil::FreshNonce()));
  ASSERT_TRUE(none);
  EXPECT_EQ(200, none->status);
  // The new account sees an empty list, not the calendar that was uploaded under that address.
  EXPECT_EQ("[]", none->body);
  auto mine = client->Get("/calendar_wait?" +
                          testutil::SignedQueryString(*key, testutil::FreshNonce()));
  ASSERT_TRUE(mine);
  // The calendar follows the owner's key to the new address.
  EXPECT_NE(std::string::npos, mine->body.find("Uploaded event"));
}

// One case of a request the server must refuse without writing anything.
struct Refused {
  std::string name;
  // ""CHUNKED"" is sent as a POST in 8 KiB pieces.
  std::string method;  // "GET", "POST" or "CHUNKED" (a POST in chunks of 8 KiB)
  std::string path;
  SignedBody body;
  int status;
};

TEST_P(E2EServerAccounts, RefusedRequestsLeaveTheAccountDatabaseUnchanged) {
  ServerProcess* server = fx_.StartServer();
  ASSERT_TRUE(server);
  auto client = fx_.Client(*server);
  const std::string& dir = fx_.dir().path();
  const ssh::Signer a = testutil::NewSigner(dir, "a", "ed25519");
  const ssh::Signer b = testutil::NewSigner(dir, "b", "ecdsa");
  const ssh::Signer c = testutil::NewSigner(dir, "c", "ed25519");
  auto post = [&](const std::string& path, const SignedBody& body) {
    return Status(client->Post(path, body.Body, body.ContentType));
  };

  // Requests that succeed once: a registration, a key change, an e-mail
  // change there and back, a calendar wait.
  using testutil::FreshNonce;
  const SignedBody registration = testutil::RegisterBody(a, "alice@example.com", FreshNonce());
  const SignedBody key_change = testutil::ChangeKeyBody("alice@example.com", a, b, FreshNonce());
  const SignedBody there =
      testutil::UpdateBody(b, "alice@example.com", "alice@new.example", FreshNonce());
  const std::string wait = "/calendar_wait?" + testutil::SignedQueryString(b, FreshNonce());
  // Each of these requests works once and spends its nonce: five in all, counted below.
  ASSERT_EQ(201, post("/register", registration));
  ASSERT_EQ(200, post("/change_key", key_change));
  ASSERT_EQ(200, post("/update", there));
  ASSERT_EQ(200, post("/update", testutil::UpdateBody(b, "alice@new.example", "alice@example.com",
                                                      FreshNonce())));
  ASSERT_EQ(200, Status(client->Get(wait)));
  const std::string before = fx_.Dump();
  ASSERT_EQ(5u, CountLines(before, "nonce "));

  // Tampered: each changes a signed value after signing.
  SignedBody other_email = testutil::RegisterBody(c, "carol@example.com", FreshNonce());
  // Each tampered body changes a value after it was signed, so its signature no longer matches.
  other_email.Body = ReplaceFirst(other_email.Body, "carol@", "mallory@");
  SignedBody other_address =
      testutil::UpdateBody(b, "alice@example.com", "carol@example.com", FreshNonce());
  other_address.Body = ReplaceFirst(other_address.Body, "carol@", "mallory@");
  SignedBody other_key = testutil::ChangeKeyBody("alice@example.com", b, c, FreshNonce());
  // The base64 of the new key is swapped for the key of a different signer.
  other_key.Body = ReplaceFirst(other_key.Body, ssh::Base64Encode(c.PublicKey.Blob),
                                ssh::Base64Encode(a.PublicKey.Blob));
  SignedBody borrowed_fingerprint =
      testutil::UpdateBody(c, "alice@example.com", "c@example.com", FreshNonce());
  // The request is signed by c but claims b's fingerprint, which is the account's current key.
  borrowed_fingerprint.Body = ReplaceFirst(borrowed_fingerprint.Body, ssh::Fingerprint(c.PublicKey),
                                           ssh::Fingerprint(b.PublicKey));
  const std::string signed_nonce = FreshNonce();
  // The query keeps its signature but carries a nonce that was never signed.
  std::string other_nonce =
      ReplaceFirst("/calendar_wait?" + testutil::SignedQueryString(b, signed_nonce),
                   "nonce=" + signed_nonce, "nonce=" + FreshNonce());
  // Truncated.
  SignedBody cut = testutil::RegisterBody(c, "carol@example.com", FreshNonce());
  // Cutting the body at half its length removes its closing part.
  cut.Body = cut.Body.substr(0, cut.Body.size() / 2);
  SignedBody unclosed =
      testutil::UpdateBody(b, "alice@example.com", "carol@example.com", FreshNonce());
  // Everything from the last "\r\n--", the closing boundary, onward is removed.
  unclosed.Body = unclosed.Body.substr(0, unclosed.Body.rfind("\r\n--"));
  SignedBody two_parts = testutil::ChangeKeyBody("alice@example.com", b, c, FreshNonce());
  {
    // third is the start of the last part's boundary. Keeping the text before it plus the closing
    // boundary drops the last part and leaves the body well formed.
    size_t third = two_parts.Body.rfind("\r\n--", two_parts.Body.rfind("\r\n--") - 1);
    std::string closing = two_parts.Body.substr(two_parts.Body.rfind("\r\n--"));
    two_parts.Body = two_parts.Body.substr(0, third) + closing;
  }
  std::string no_type = "/calendar_wait?" + testutil::SignedQueryString(b, FreshNonce());
  // The query is cut where "&signatureType=" begins, so that field and everything after it are
  // gone.
  no_type = no_type.substr(0, no_type.find("&signatureType="));
  // Oversized.
  SignedBody big =
      testutil::RegisterBody(c, std::string(64 * 1024, 'm') + "@example.com", FreshNonce());
  // At 300 KiB this body is sent in chunks, so the limit has to apply while the body streams in.
  SignedBody streamed = testutil::UpdateBody(b, "alice@example.com",
                                             std::string(300 * 1024, 'm') + "@x", FreshNonce());
  // An address over the standard's length, and the same key registered
  // again for its owner's address in other letters.
  SignedBody too_long = testutil::RegisterBody(
      c, std::string(64, 'l') + "@" + std::string(251, 'd') + ".example", FreshNonce());
  // The address is taken, and a change of letter case still counts as the same address.
  SignedBody same_address = testutil::RegisterBody(c, "ALICE@Example.com", FreshNonce());

  const Refused cases[] = {
      {"replayed registration", "POST", "/register", registration, 409},
      {"replayed e-mail change", "POST", "/update", there, 409},
      {"replayed key change, its old key gone", "POST", "/change_key", key_change, 401},
      {"replayed calendar wait", "GET", wait, {}, 409},
      {"registration of another e-mail than signed", "POST", "/register", other_email, 401},
      {"e-mail change to another address than signed", "POST", "/update", other_address, 401},
      {"key change to another key than signed", "POST", "/change_key", other_key, 401},
      {"signature of another key under the account's fingerprint", "POST", "/update",
       borrowed_fingerprint, 401},
      {"calendar wait with another nonce than signed", "GET", other_nonce, {}, 401},
      {"registration cut in half", "POST", "/register", cut, 400},
      {"e-mail change without its closing boundary", "POST", "/update", unclosed, 400},
      {"key change without its third part", "POST", "/change_key", two_parts, 400},
      {"calendar wait without its signature type", "GET", no_type, {}, 400},
      {"registration over 64 KiB", "POST", "/register", big, 413},
      {"e-mail change streamed past 64 KiB", "CHUNKED", "/update", streamed, 413},
      {"registration of a 320-byte address", "POST", "/register", too_long, 400},
      {"registration of a taken address in other letters", "POST", "/register", same_address, 409},
  };
  // Every case must get its expected status and leave the dump exactly as it was before the loop.
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    int status = 0;
    if (c.method == "GET") {
      status = Status(client->Get(c.path));
    } else if (c.method == "POST") {
      status = post(c.path, c.body);
    } else {
      size_t sent = 0;
      status = Status(client->Post(
          c.path,
          [&](size_t, httplib::DataSink& sink) {
            // The provider is called again after each chunk; once every byte is sent it ends the
            // body.
            if (sent >= c.body.Body.size()) {
              sink.done();
              return true;
            }
            // Each call sends at most 8192 bytes, with the remainder as the last chunk.
            size_t n = std::min<size_t>(8 * 1024, c.body.Body.size() - sent);
            sent += n;
            // sent has already moved past this chunk, so it starts at sent - n.
            return sink.write(c.body.Body.data() + sent - n, n);
          },
          c.body.ContentType));
    }
    EXPECT_EQ(c.status, status);
    EXPECT_EQ(before, fx_.Dump());
  }

  // The key changed back: the saved A-to-B change, replayed, would bind the
  // account to B again without its holder. Its nonce is spent.
  ASSERT_EQ(200, post("/change_key", testutil::ChangeKeyBody("alice@example.com", b, a, FreshNonce())));
  const std::string back = fx_.Dump();
  // It is refused only because its nonce is spent, and the dump stays the same.
  EXPECT_EQ(409, post("/change_key", key_change));
  EXPECT_EQ(back, fx_.Dump());
}

INSTANTIATE_TEST_SUITE_P(Backends, E2EServerAccounts,
                         testing::Values(Backend::kSqlite, Backend::kPostgres),
                         [](const testing::TestParamInfo<Backend>& info) {
                           // The names become the test name suffixes, such as Sqlite and Postgres.
                           return info.param == Backend::kSqlite ? "Sqlite" : "Postgres";
                         });

TEST(E2EServerPair, TwoServersOnOnePostgresShareAccountsAndNonces) {
  // Only PostgreSQL is used here, so both servers share one database.
  ServerFixture fx(Backend::kPostgres);
  ASSERT_TRUE(fx.SetUp());
  ServerProcess* one = fx.StartServer();
  ServerProcess* two = fx.StartServer();
  ASSERT_TRUE(one && two);

  // Registered through one, used through the other.
  RunResult reg = fx.Vintu(*one, {"register"}, "me@example.com\n\ny\n");
  ASSERT_EQ(0, reg.status) << reg.out << reg.err;
  // The account registered through one server is used through the other.
  RunResult email = fx.Vintu(*two, {"change", "email", "new@example.com"}, "");
  EXPECT_EQ(0, email.status) << email.err;
  EXPECT_EQ("Cannot connect to ssh-agent, manually signing...\nOK.\n", email.out);
  EXPECT_TRUE(fx.Dump().starts_with("account new@example.com ")) << fx.Dump();

  // A nonce used on one is refused by the other, in a query and in a body.
  auto key = ssh::ParsePrivateKey(ReadFile(fx.key()), "");
  ASSERT_TRUE(key);
  const std::string wait = "/calendar_wait?" + testutil::SignedQueryString(*key, testutil::FreshNonce());
  EXPECT_EQ(200, Status(fx.Client(*one)->Get(wait)));
  // The nonce spent on one server is refused by the other with 409.
  EXPECT_EQ(409, Status(fx.Client(*two)->Get(wait)));
  const SignedBody update =
      testutil::UpdateBody(*key, "new@example.com", "me@example.com", testutil::FreshNonce());
  EXPECT_EQ(200, Status(fx.Client(*two)->Post("/update", update.Body, update.ContentType)));
  const SignedBody back =
      testutil::UpdateBody(*key, "me@example.com", "new@example.com", testutil::FreshNonce());
  EXPECT_EQ(200, Status(fx.Client(*one)->Post("/update", back.Body, back.ContentType)));
  // The update first sent through two and now replayed through one is refused, because its nonce
  // is recorded in the shared database.
  EXPECT_EQ(409, Status(fx.Client(*one)->Post("/update", update.Body, update.ContentType)));

  // A key changed through one is gone for the other at once.
  std::string fresh = testutil::MakeKey(fx.home().path(), "fresh", {"-t", "ed25519", "-N", ""});
  RunResult change = fx.Vintu(*one, {"change", "key"}, fresh + "\n");
  EXPECT_EQ(0, change.status) << change.err;
  const std::string old_wait =
      "/calendar_wait?" + testutil::SignedQueryString(*key, testutil::FreshNonce());
  // After the key change through one, the old key gets 401 from two straight away.
  EXPECT_EQ(401, Status(fx.Client(*two)->Get(old_wait)));
}

}  // namespace
}  // namespace vintu
