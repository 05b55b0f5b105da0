/*
 * Tests the endpoints at two levels. EndpointsTest posts hand-built multipart bodies with a fixed,
 * unverifiable signature to a store holding one fixture account, and checks each 400 and 401 and
 * that nothing was written. SignedEndpointsTest signs real requests through testutil signers and
 * compares dumps of the account database, whose account, nonce and signature lines show what each
 * accepted request wrote. Nonces are built from kNow or the fixed kNoon, so freshness, page expiry
 * and today's events all follow the `now` handed to each handler.
 */
#include "server/endpoints.h"

#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "signing/ssh/base64.h"
#include "signing/ssh/public_key.h"
#include "signing/requests/get_params.h"
#include "signing/requests/multipart.h"
#include "server/calendar/calendar_file.h"
#include "testutil/account_database.h"
#include "testutil/scoped_temp_dir.h"
#include "testutil/scoped_time_zone.h"
#include "testutil/signed_requests.h"
#include "types/uuid.h"

namespace vintu::server {
namespace {

namespace ssh = libs::ssh;
using std::chrono::seconds;

// A boundary of 60 'c' bytes, quoted in kType; no part text built here may contain it.
const std::string kBoundary(60, 'c');
const std::string kType = "multipart/mixed; boundary=\"" + kBoundary + "\"";

// Each part starts with the delimiter and a JSON content type, every delimiter after the first
// preceded by CRLF, and the body ends with the closing delimiter "--B--" and CRLF.
std::string Body(const std::vector<std::string>& parts) {
  std::string body;
  for (size_t i = 0; i < parts.size(); ++i) {
    body += (i == 0 ? "--" : "\r\n--") + kBoundary + "\r\nContent-Type: application/json\r\n\r\n" +
            parts[i];
  }
  return body + "\r\n--" + kBoundary + "--\r\n";
}

// A signing-fields part with a fixed signature value, which the tests expect CheckSignature to
// refuse for every fingerprint; its empty nonce is never read, since a signing part's nonce is
// ignored.
std::string Signing(const std::string& fingerprint) {
  return R"({"fingerprint":")" + fingerprint +
         R"(","signature_type":"ssh-ed25519","signature":"c2ln","nonce":""})";
}

// A nonce of `now` plus `offset`.
std::string NonceAt(std::time_t now, seconds offset = seconds(0)) {
  return UuidV7At(UnixMillis(seconds(now) + offset));
}

// Read once at start, so every nonce built from it stays inside the default one-day replay window
// while the tests run.
const std::time_t kNow = std::time(nullptr);
const std::string kN1 = NonceAt(kNow);
// Stored directly by SetUp with an empty spent record; requests for it carry a signature from
// Signing and so are refused at the signature check.
const storage::Account kAlice{"alice@example.com", "SHA256:alice", "QUxJQ0U="};
const std::string kRegister =
    R"({"email":"eve@example.com","public_key":"RVZF","nonce":")" + kN1 + R"("})";
const std::string kUpdate =
    R"({"current_email":"alice@example.com","new_email":"eve@example.com","nonce":")" + kN1 + R"("})";
const std::string kChangeKey =
    R"({"current_email":"alice@example.com","new_public_key":"RVZF","nonce":")" + kN1 + R"("})";

// One event on the same UTC day as kNoon, so a wait at kNoon under TZ=UTC0 returns exactly
// kStandupJson.
const char kStandup[] =
    "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//test//EN\nBEGIN:VEVENT\n"
    "UID:1\nDTSTART:20240506T090000Z\nDTEND:20240506T091500Z\nSUMMARY:Standup\n"
    "END:VEVENT\nEND:VCALENDAR\n";
const char kStandupJson[] =
    R"([{"kind":"calendar#event","summary":"Standup","start":{"dateTime":"2024-05-06T09:00:00+00:00"},"end":{"dateTime":"2024-05-06T09:15:00+00:00"}}])";
const std::time_t kNoon = 1714996800;  // 2024-05-06 12:00 UTC

class EndpointsTest : public testing::Test {
 protected:
  // The fixture account is registered before ctx_ is built; ctx_ keeps the default windows and
  // size limit and reads operator files from the temporary directory.
  void SetUp() override {
    auto opened = storage::OpenStorage(dir_.File("accounts.db"), 1);
    ASSERT_TRUE(opened) << opened.error().text;
    storage_ = std::move(*opened);
    ASSERT_TRUE(storage_->Register(kAlice, {}));
    ctx_ = EndpointContext{storage_.get(), dir_.path()};
  }

  // Alice's account and the nonce kN1 are as before.
  void ExpectNothingChanged() {
    // Each check fails if a refused request wrote anything: a changed e-mail or key, the second
    // address or key already taken, or kN1 already spent.
    auto alice = storage_->FindByFingerprint(kAlice.Fingerprint);
    ASSERT_TRUE(alice);
    EXPECT_EQ(kAlice.Email, alice->Email);
    EXPECT_EQ(kAlice.PublicKey, alice->PublicKey);
    // Neither Eve's address nor her key was registered.
    EXPECT_TRUE(storage_->Register({"eve@example.com", ssh::Fingerprint("EVE"), "RVZF"}, {}));
    EXPECT_TRUE(storage_->Consume({kN1}));
  }

  testutil::ScopedTempDir dir_;
  std::unique_ptr<storage::Storage> storage_;
  EndpointContext ctx_;
};

// Every case must be refused with 400 before any signature check, with a body naming the first
// check that failed.
TEST_F(EndpointsTest, MalformedBodiesAre400) {
  using Endpoint = Reply (*)(const EndpointContext&, std::string_view, std::string_view, std::time_t);
  struct Case {
    const char* name;
    Endpoint endpoint;
    std::string type;
    std::string body;
    std::string want;
  };
  // A fresh, valid nonce, so that cases using it fail on the field under test rather than on the
  // nonce.
  const std::string n2 = NonceAt(kNow);
  // The long address is 64 + 1 + 63 + 1 + 63 + 1 + 62 = 255 bytes, one past the 254-byte limit.
  // The truncated update is cut at 150 bytes, inside its first part and before any closing
  // delimiter.
  std::vector<Case> cases = {
      {"register: not multipart", HandleRegister, "application/json", kRegister,
       "content type is not multipart/mixed with a boundary"},
      {"register: one part", HandleRegister, kType, Body({kRegister}), "the body needs 2 parts"},
      {"register: three parts", HandleRegister, kType,
       Body({kRegister, Signing("x"), Signing("x")}), "multipart body has too many parts"},
      {"register: not JSON", HandleRegister, kType, Body({"{email", Signing("x")}),
       "request part is not a JSON object"},
      {"register: number for a string", HandleRegister, kType,
       Body({R"({"email":1,"public_key":"RVZF","nonce":""})", Signing("x")}),
       "request part lacks the string \"email\""},
      {"register: signing part lacks a key", HandleRegister, kType,
       Body({kRegister, R"({"fingerprint":"x","signature":"c2ln","nonce":""})"}),
       "request part lacks the string \"signature_type\""},
      {"register: e-mail address past 254 bytes", HandleRegister, kType,
       Body({R"({"email":")" + std::string(64, 'l') + "@" + std::string(63, 'd') + "." +
                 std::string(63, 'd') + "." + std::string(62, 'd') +
                 R"(","public_key":"RVZF","nonce":")" + n2 + R"("})",
             Signing("x")}),
       "invalid e-mail address"},
      {"register: key not base64", HandleRegister, kType,
       Body({R"({"email":"e@x","public_key":"not base64!","nonce":")" + n2 + R"("})", Signing("x")}),
       "invalid public key"},
      {"register: empty key", HandleRegister, kType,
       Body({R"({"email":"e@x","public_key":"","nonce":")" + n2 + R"("})", Signing("x")}),
       "invalid public key"},
      {"register: no nonce", HandleRegister, kType,
       Body({R"({"email":"e@x","public_key":"RVZF","nonce":""})", Signing("x")}), "missing nonce"},
      {"register: a nonce that is not a version-7 UUID", HandleRegister, kType,
       Body({R"({"email":"e@x","public_key":"RVZF","nonce":"n2"})", Signing("x")}), "invalid nonce"},
      {"update: truncated", HandleUpdate, kType,
       Body({kUpdate, Signing(kAlice.Fingerprint)}).substr(0, 150), "multipart part is not closed"},
      {"update: invalid new e-mail", HandleUpdate, kType,
       Body({R"({"current_email":"alice@example.com","new_email":"no at sign","nonce":")" + n2 +
                 R"("})",
             Signing(kAlice.Fingerprint)}),
       "invalid e-mail address"},
      {"update: no nonce", HandleUpdate, kType,
       Body({R"({"current_email":"alice@example.com","new_email":"e@x","nonce":""})",
             Signing(kAlice.Fingerprint)}),
       "missing nonce"},
      {"change key: two parts", HandleChangeKey, kType,
       Body({kChangeKey, Signing(kAlice.Fingerprint)}), "the body needs 3 parts"},
      {"change key: new key not base64", HandleChangeKey, kType,
       Body({R"({"current_email":"alice@example.com","new_public_key":"%%%%","nonce":")" + n2 +
                 R"("})",
             Signing(kAlice.Fingerprint), Signing("")}),
       "invalid public key"},
      {"change key: no nonce in the signed part", HandleChangeKey, kType,
       Body({R"({"current_email":"alice@example.com","new_public_key":"RVZF"})",
             Signing(kAlice.Fingerprint), Signing("")}),
       "request part lacks the string \"nonce\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reply reply = c.endpoint(ctx_, c.type, c.body, kNow);
    EXPECT_EQ(400, reply.Status) << reply.Body;
    EXPECT_EQ("malformed request: " + c.want + "\n", reply.Body);
  }
  ExpectNothingChanged();
}

// Every signed route answers a signature that does not verify with the same plain 401 body,
// whether the fingerprint is unknown, registered, or one no key can have.
TEST_F(EndpointsTest, UnverifiedOrUnknownSignersAre401AndChangeNothing) {
  struct Case {
    const char* name;
    Reply reply;
  };
  const Result<requests::SigningFields> unknown =
      requests::SigningFields{"SHA256:unknown", "ssh-ed25519", "c2ln", kN1};
  const Result<requests::SigningFields> alice =
      requests::SigningFields{kAlice.Fingerprint, "ssh-ed25519", "c2ln", kN1};
  // The fingerprint contains a byte above '~' and a control byte, so Authenticate refuses it
  // before any lookup.
  const Result<requests::SigningFields> odd_fingerprint =
      requests::SigningFields{"SHA256:\xff\x01", "ssh-ed25519", "c2ln", kN1};
  std::vector<Case> cases = {
      {"register", HandleRegister(ctx_, kType, Body({kRegister, Signing("SHA256:x")}), kNow)},
      {"update, unknown key",
       HandleUpdate(ctx_, kType, Body({kUpdate, Signing("SHA256:unknown")}), kNow)},
      {"update, known key",
       HandleUpdate(ctx_, kType, Body({kUpdate, Signing(kAlice.Fingerprint)}), kNow)},
      {"change key, unknown key",
       HandleChangeKey(ctx_, kType, Body({kChangeKey, Signing("SHA256:unknown"), Signing("")}), kNow)},
      {"change key, known key",
       HandleChangeKey(ctx_, kType, Body({kChangeKey, Signing(kAlice.Fingerprint), Signing("")}),
                       kNow)},
      {"calendar wait, unknown key", HandleCalendarWait(ctx_, unknown, kNow)},
      {"calendar wait, known key", HandleCalendarWait(ctx_, alice, kNow)},
      {"calendar wait, fingerprint no key can have", HandleCalendarWait(ctx_, odd_fingerprint, kNow)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(401, c.reply.Status);
    EXPECT_EQ("unauthorized\n", c.reply.Body);
  }
  // The browser endpoints give the same refusal as an HTML page; the upload is refused at the
  // capability check before its empty body is read.
  for (Reply page : {HandleCalendarPage(ctx_, alice, kNow),
                     HandleCalendarUpload(ctx_, alice, "multipart/form-data; boundary=b", "", kNow)}) {
    EXPECT_EQ(401, page.Status);
    EXPECT_EQ("text/html; charset=utf-8", page.ContentType);
    EXPECT_NE(std::string::npos, page.Body.find("<p>unauthorized</p>"));
  }
  ExpectNothingChanged();
}

TEST_F(EndpointsTest, ErrorsMapToStatuses) {
  EXPECT_EQ(400, StatusFor(Error{ErrorCode::kMalformed, ""}));
  EXPECT_EQ(401, StatusFor(NoRows()));
  EXPECT_EQ(409, StatusFor(Error{ErrorCode::kTaken, ""}));
  EXPECT_EQ(409, StatusFor(Error{ErrorCode::kNonceUsed, ""}));
  EXPECT_EQ(500, StatusFor(Error{ErrorCode::kOther, ""}));
  // A query that could not be parsed reaches the wait as an error and comes back as a 400 carrying
  // its text.
  Reply missing = HandleCalendarWait(
      ctx_, std::unexpected(Error{ErrorCode::kMalformed, "query needs x"}), kNow);
  EXPECT_EQ(400, missing.Status);
  EXPECT_EQ("malformed request: query needs x\n", missing.Body);
}

// The endpoints fed requests that real keys signed through the client's own
// code; the account database is compared as a whole.
class SignedEndpointsTest : public testing::Test {
 protected:
  void SetUp() override {
    auto opened = storage::OpenStorage(db(), 1);
    ASSERT_TRUE(opened) << opened.error().text;
    storage_ = std::move(*opened);
    ctx_ = EndpointContext{storage_.get(), dir_.path()};
    // a_ and c_ are ed25519 and b_ is ecdsa, so key changes in these tests cross key types.
    a_ = testutil::NewSigner(dir_.path(), "a", "ed25519");
    b_ = testutil::NewSigner(dir_.path(), "b", "ecdsa");
    c_ = testutil::NewSigner(dir_.path(), "c", "ed25519");
  }

  std::string db() const { return dir_.File("accounts.db"); }
  std::string Dump() const { return testutil::DumpAccountDatabase(db()); }
  // The dump without its signature lines, whose digests vary with the
  // signatures of randomised key types.
  std::string Accounts() const {
    std::string out;
    std::string dump = Dump();
    for (size_t at = 0; at < dump.size();) {
      size_t end = dump.find('\n', at) + 1;
      std::string line = dump.substr(at, end - at);
      if (!line.starts_with("signature ")) out += line;
      at = end;
    }
    return out;
  }
  // Counts each occurrence of "signature " in the dump, stepping one byte past each match; one
  // spent signature digest gives one such line.
  size_t Signatures() const {
    size_t n = 0;
    std::string dump = Dump();
    for (size_t at = 0; (at = dump.find("signature ", at)) != std::string::npos; ++at) ++n;
    return n;
  }

  using Endpoint = Reply (*)(const EndpointContext&, std::string_view, std::string_view, std::time_t);
  // `now` defaults to kNow; tests about today's events pass kNoon.
  Reply Post(Endpoint endpoint, const testutil::SignedBody& body, std::time_t now = kNow) const {
    return endpoint(ctx_, body.ContentType, body.Body, now);
  }
  Reply Wait(const requests::SigningFields& query, std::time_t now = kNow) const {
    return HandleCalendarWait(ctx_, query, now);
  }
  // Uploads `ics` through the form of the page at `query`.
  Reply Upload(const requests::SigningFields& query, const std::string& ics,
               std::time_t now = kNow) const {
    // A one-field multipart/form-data body with boundary "f" whose field is named "calendar", as
    // the upload handler reads; `ics` must not contain "\r\n--f".
    const std::string body =
        "--f\r\nContent-Disposition: form-data; name=\"calendar\"; filename=\"c.ics\"\r\n"
        "Content-Type: text/calendar\r\n\r\n" +
        ics + "\r\n--f--\r\n";
    return HandleCalendarUpload(ctx_, query, "multipart/form-data; boundary=f", body, now);
  }

  // The dump line of an account.
  static std::string Account(const ssh::Signer& key, const std::string& email) {
    // The dump's account line: e-mail, fingerprint, then the base64 of the key blob.
    return "account " + email + " " + ssh::Fingerprint(key.PublicKey) + " " +
           ssh::Base64Encode(key.PublicKey.Blob) + "\n";
  }

  testutil::ScopedTempDir dir_;
  std::unique_ptr<storage::Storage> storage_;
  EndpointContext ctx_;
  ssh::Signer a_, b_, c_;
};

// `text` with its first (or last) `from` replaced by `to`.
std::string ReplaceFirst(std::string text, const std::string& from, const std::string& to) {
  // A missing `from` fails the test through EXPECT_NE, and the text then comes back unchanged.
  size_t at = text.find(from);
  EXPECT_NE(std::string::npos, at) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}
std::string ReplaceLast(std::string text, const std::string& from, const std::string& to) {
  // A signing-fields part follows the JSON part, so the last "nonce" in a body is the unsigned one
  // and the first is the signed one.
  size_t at = text.rfind(from);
  EXPECT_NE(std::string::npos, at) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST_F(SignedEndpointsTest, RegisterChangeEmailChangeKeyAndWait) {
  // Under TZ=UTC0 the local day at kNoon is the UTC day of kStandup's event.
  testutil::ScopedTimeZone utc("UTC0");
  // Six distinct nonces of one instant; n5 and n6 belong to requests that are refused and so never
  // reach the dump.
  const std::string n1 = NonceAt(kNoon), n2 = NonceAt(kNoon), n3 = NonceAt(kNoon),
                    n4 = NonceAt(kNoon), n5 = NonceAt(kNoon), n6 = NonceAt(kNoon);
  Reply reg = Post(HandleRegister, testutil::RegisterBody(a_, "alice@example.com", n1), kNoon);
  EXPECT_EQ(201, reg.Status);
  EXPECT_EQ("registered\n", reg.Body);
  // One account line and one nonce line; the registration's one signature digest is left out by
  // Accounts() and counted by Signatures().
  EXPECT_EQ(Account(a_, "alice@example.com") + "nonce " + n1 + "\n", Accounts());
  EXPECT_EQ(1u, Signatures());

  Reply update = Post(HandleUpdate,
                      testutil::UpdateBody(a_, "alice@example.com", "alice@new.example", n2), kNoon);
  EXPECT_EQ(200, update.Status);
  EXPECT_EQ("e-mail changed\n", update.Body);

  // Register and update spent one signature each; this change spends its two, bringing the count
  // to four.
  Reply change =
      Post(HandleChangeKey, testutil::ChangeKeyBody("alice@new.example", a_, b_, n3), kNoon);
  EXPECT_EQ(200, change.Status);
  EXPECT_EQ("key changed\n", change.Body);
  // The key change spends its nonce and both its signatures.
  EXPECT_EQ(4u, Signatures());

  // The operator's file is named by the key's fingerprint; one named by the
  // address is not read.
  testutil::WriteFile(dir_.File("alice@new.example.ics"),
                      std::string(kStandup).replace(std::string(kStandup).find("Standup"), 7, "Wrong"));
  // The file is named from b_'s fingerprint because after the change the account's key is b_.
  const std::string file = *calendar::CalendarFileName(ssh::Fingerprint(b_.PublicKey));
  testutil::WriteFile(dir_.File(file), kStandup);
  // The wait is signed by the new key and spends n4.
  Reply wait = Wait(testutil::SignedQuery(b_, n4), kNoon);
  EXPECT_EQ(200, wait.Status);
  EXPECT_EQ("application/json", wait.ContentType);
  EXPECT_EQ(kStandupJson, wait.Body);
  // The old key signs nothing any more.
  EXPECT_EQ(401, Wait(testutil::SignedQuery(a_, n5), kNoon).Status);
  // Both refusals come at the signature check, before anything is spent.
  EXPECT_EQ(401, Post(HandleUpdate, testutil::UpdateBody(a_, "alice@new.example", "x@y.z", n6), kNoon)
                     .Status);
  // The dump lists nonces sorted, so the expected lines are sorted too; the account line now shows
  // the new e-mail and b_'s key.
  std::vector<std::string> nonces = {n1, n2, n3, n4};
  std::sort(nonces.begin(), nonces.end());
  std::string want = Account(b_, "alice@new.example");
  for (const std::string& n : nonces) want += "nonce " + n + "\n";
  EXPECT_EQ(want, Accounts());
}

TEST_F(SignedEndpointsTest, TakenValuesReplaysAndStaleNoncesAre409AndWriteNothing) {
  // Builds a state in which each case below would succeed if uniqueness, replay or freshness went
  // unchecked, then records the dump.
  auto registration = testutil::RegisterBody(a_, "alice@example.com", NonceAt(kNow));
  ASSERT_EQ(201, Post(HandleRegister, registration).Status);
  ASSERT_EQ(201, Post(HandleRegister,
                      testutil::RegisterBody(c_, "carol@example.com", NonceAt(kNow)))
                     .Status);
  // There and back: without its nonce, the first change would apply again.
  auto there = testutil::UpdateBody(a_, "alice@example.com", "alice@new.example", NonceAt(kNow));
  ASSERT_EQ(200, Post(HandleUpdate, there).Status);
  ASSERT_EQ(200, Post(HandleUpdate, testutil::UpdateBody(a_, "alice@new.example",
                                                         "alice@example.com", NonceAt(kNow)))
                     .Status);
  // This wait spends its nonce now; the "calendar wait replayed" case sends the same query again.
  const auto wait = testutil::SignedQuery(a_, NonceAt(kNow));
  ASSERT_EQ(200, Wait(wait).Status);
  const std::string before = Dump();

  // `fresh` is shared by cases that are each refused before anything is stored, so no case finds
  // it spent.
  const std::string fresh = NonceAt(kNow);
  // 86401 s is one second past the default 86400 s replay window.
  const std::string old = NonceAt(kNow, -seconds(86401));
  // Far enough ahead that CheckNonce refuses it as from the future.
  const std::string ahead = NonceAt(kNow, seconds(301));
  struct Case {
    const char* name;
    Reply reply;
    const char* body;
  };
  // The replies are computed in order as the array is built; the letter-case case shows that
  // e-mail uniqueness goes by EmailKey.
  const Case cases[] = {
      {"e-mail taken", Post(HandleRegister, testutil::RegisterBody(b_, "carol@example.com", fresh)),
       "e-mail already registered\n"},
      {"e-mail taken in other letter case",
       Post(HandleRegister, testutil::RegisterBody(b_, "Carol@EXAMPLE.com", fresh)),
       "e-mail already registered\n"},
      {"key taken", Post(HandleRegister, testutil::RegisterBody(a_, "other@example.com", fresh)),
       "key already registered\n"},
      {"registration replayed", Post(HandleRegister, registration), "nonce already used\n"},
      {"e-mail change replayed", Post(HandleUpdate, there), "nonce already used\n"},
      {"e-mail change to a taken address",
       Post(HandleUpdate, testutil::UpdateBody(a_, "alice@example.com", "carol@example.com", fresh)),
       "e-mail already registered\n"},
      {"key change to a registered key",
       Post(HandleChangeKey, testutil::ChangeKeyBody("alice@example.com", a_, c_, fresh)),
       "key already registered\n"},
      {"calendar wait replayed", Wait(wait), "nonce already used\n"},
      {"registration with a nonce past the window",
       Post(HandleRegister, testutil::RegisterBody(b_, "bob@example.com", old)), "nonce expired\n"},
      {"calendar wait with a nonce past the window", Wait(testutil::SignedQuery(a_, old)),
       "nonce expired\n"},
      {"e-mail change with a nonce ahead of the clock",
       Post(HandleUpdate, testutil::UpdateBody(a_, "alice@example.com", "a@x", ahead)),
       "nonce is from the future\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(409, c.reply.Status);
    EXPECT_EQ(c.body, c.reply.Body);
  }
  // `fresh` was never spent.
  EXPECT_EQ(before, Dump());
}

TEST_F(SignedEndpointsTest, OnlyTheSignedNonceCounts) {
  const std::string n1 = NonceAt(kNow), n2 = NonceAt(kNow), n3 = NonceAt(kNow);
  ASSERT_EQ(201, Post(HandleRegister, testutil::RegisterBody(a_, "alice@example.com", n1)).Status);
  // The same unsigned nonce beside another signed one.
  auto carol = testutil::RegisterBody(c_, "carol@example.com", n2);
  // ReplaceLast reaches the unsigned nonce of the signing part; putting the spent n1 there still
  // registers the second account, so that field is never checked.
  carol.Body = ReplaceLast(carol.Body, "\"nonce\":\"" + n2 + "\"", "\"nonce\":\"" + n1 + "\"");
  EXPECT_EQ(201, Post(HandleRegister, carol).Status);
  // A fresh unsigned nonce beside a spent signed one.
  auto update = testutil::UpdateBody(a_, "alice@example.com", "alice@new.example", n1);
  // The signed nonce n1 is spent and only the unsigned one is fresh, so the update is a 409.
  update.Body = ReplaceLast(update.Body, "\"nonce\":\"" + n1 + "\"", "\"nonce\":\"" + n3 + "\"");
  EXPECT_EQ(409, Post(HandleUpdate, update).Status);
  // The signed nonce cannot be changed without the key.
  auto resigned = testutil::UpdateBody(a_, "alice@example.com", "alice@new.example", n1);
  // ReplaceFirst changes the signed JSON, so the signature no longer matches and the reply is a
  // 401.
  resigned.Body = ReplaceFirst(resigned.Body, "\"nonce\":\"" + n1 + "\"", "\"nonce\":\"" + n3 + "\"");
  EXPECT_EQ(401, Post(HandleUpdate, resigned).Status);
  // Two accounts and only the signed nonces n1 and n2, in sorted order; n3 was never spent.
  EXPECT_EQ(Account(a_, "alice@example.com") + Account(c_, "carol@example.com") +
                (n1 < n2 ? "nonce " + n1 + "\nnonce " + n2 + "\n" : "nonce " + n2 + "\nnonce " + n1 + "\n"),
            Accounts());
}

TEST_F(SignedEndpointsTest, KeyChangeNeedsTheRegisteredKeyTheNewOneAndAFreshNonce) {
  ASSERT_EQ(201, Post(HandleRegister, testutil::RegisterBody(a_, "alice@example.com", NonceAt(kNow)))
                     .Status);
  ASSERT_EQ(201, Post(HandleRegister, testutil::RegisterBody(c_, "carol@example.com", NonceAt(kNow)))
                     .Status);
  const std::string before = Dump();

  // The third part signed by a key other than the one the request names.
  requests::ChangeKeyRequest record;
  // The request names b_'s key as the new one, yet the writer signs the third part with c_, so the
  // new-key check must fail.
  record.JSON = {"alice@example.com", ssh::Base64Encode(b_.PublicKey.Blob), NonceAt(kNow)};
  testutil::SignedBody not_new_key;
  auto writer = requests::CreateMultipartRequestWithNewKey(record, &not_new_key.Body, a_, c_);
  ASSERT_TRUE(writer);
  writer->Close();
  not_new_key.ContentType = "multipart/mixed; boundary=\"" + writer->Boundary() + "\"";

  struct Case {
    const char* name;
    testutil::SignedBody body;
  };
  // The first case is signed by an unregistered key; the last two authenticate but name an e-mail
  // that is not the signer's account.
  const Case cases[] = {
      {"signed by the new key only",
       testutil::ChangeKeyBody("alice@example.com", b_, b_, NonceAt(kNow))},
      {"third part not by the new key", not_new_key},
      {"another account's e-mail",
       testutil::ChangeKeyBody("carol@example.com", a_, b_, NonceAt(kNow))},
      {"another account's key", testutil::ChangeKeyBody("alice@example.com", c_, b_, NonceAt(kNow))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reply reply = Post(HandleChangeKey, c.body);
    EXPECT_EQ(401, reply.Status);
    EXPECT_EQ("unauthorized\n", reply.Body);
  }
  EXPECT_EQ(before, Dump());

  // A to B, then B back to A: the saved first request, replayed, would bind
  // the account to B again without its holder. Its nonce is spent.
  auto there = testutil::ChangeKeyBody("ALICE@example.com", a_, b_, NonceAt(kNow));
  ASSERT_EQ(200, Post(HandleChangeKey, there).Status);
  ASSERT_EQ(200, Post(HandleChangeKey,
                      testutil::ChangeKeyBody("alice@example.com", b_, a_, NonceAt(kNow)))
                     .Status);
  const std::string after = Dump();
  // On replay every other check passes, since a_ is the registered key again and b_ is free, so
  // only the spent nonce refuses it.
  Reply replayed = Post(HandleChangeKey, there);
  EXPECT_EQ(409, replayed.Status);
  EXPECT_EQ("nonce already used\n", replayed.Body);
  EXPECT_EQ(after, Dump());
}

TEST_F(SignedEndpointsTest, CalendarPageIsACapabilityUntilItExpires) {
  ASSERT_EQ(201, Post(HandleRegister, testutil::RegisterBody(a_, "alice@example.com", NonceAt(kNow)))
                     .Status);
  // Signed 60 s before kNow, so at kNow + 3600 it is 3660 s old, past the 3600 s PageLifetime.
  const auto query = testutil::SignedQuery(a_, NonceAt(kNow, -seconds(60)));
  const std::string before = Dump();
  // Two loads give the same page because viewing records nothing.
  for (int reload = 0; reload < 2; ++reload) {
    Reply page = HandleCalendarPage(ctx_, query, kNow);
    EXPECT_EQ(200, page.Status);
    EXPECT_EQ("text/html; charset=utf-8", page.ContentType);
    EXPECT_NE(std::string::npos, page.Body.find("<strong>alice@example.com</strong>"));
    EXPECT_NE(std::string::npos, page.Body.find("No calendar is provided"));
    const std::string action = "action=\"/calendar?fingerprint=" +
                               requests::QueryEscape(query.Fingerprint) +
                               "&amp;nonce=" + query.Nonce + "&amp;signature=";
    EXPECT_NE(std::string::npos, page.Body.find(action)) << page.Body;
  }
  // Viewing spends nothing; a calendar wait with the page's nonce is its own request.
  EXPECT_EQ(before, Dump());
  // The wait judges the page's nonce against the replay window and spends it, so a second wait
  // with it is a 409.
  EXPECT_EQ(200, Wait(query).Status);
  EXPECT_EQ(409, Wait(query).Status);

  auto other_nonce = query;
  other_nonce.Nonce = NonceAt(kNow);
  auto no_nonce = query;
  no_nonce.Nonce = "";
  // A different nonce breaks the signature, a 401; an empty one fails CheckNonce as malformed, a
  // 400.
  EXPECT_EQ(401, HandleCalendarPage(ctx_, other_nonce, kNow).Status);
  EXPECT_EQ(400, HandleCalendarPage(ctx_, no_nonce, kNow).Status);

  // An hour after it was signed, the address shows nobody's e-mail.
  Reply expired = HandleCalendarPage(ctx_, query, kNow + 3600);
  // The expired page names no account, and an upload at the same time is refused as well.
  EXPECT_EQ(401, expired.Status);
  EXPECT_EQ(std::string::npos, expired.Body.find("alice")) << expired.Body;
  EXPECT_NE(std::string::npos, expired.Body.find("This calendar address has expired"));
  EXPECT_EQ(401, Upload(query, kStandup, kNow + 3600).Status);
}

TEST_F(SignedEndpointsTest, UploadReplacesTheAccountsCalendarWhateverItsAddress) {
  testutil::ScopedTimeZone utc("UTC0");
  ASSERT_EQ(201, Post(HandleRegister, testutil::RegisterBody(a_, "alice@example.com", NonceAt(kNoon)),
                      kNoon)
                     .Status);
  const auto page = testutil::SignedQuery(a_, NonceAt(kNoon));
  struct Refused {
    const char* name;
    std::string ics;
    int status;
  };
  // One byte over MaxCalendarBytes gives 413 and text that is not iCalendar gives 400, both as
  // HTML.
  const Refused refused[] = {
      {"not iCalendar", "hello", 400},
      {"too large", std::string(ctx_.MaxCalendarBytes + 1, 'x'), 413},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.name);
    Reply reply = Upload(page, r.ics, kNoon);
    EXPECT_EQ(r.status, reply.Status);
    EXPECT_EQ("text/html; charset=utf-8", reply.ContentType);
  }
  // A form without the "calendar" field is refused with 400.
  EXPECT_EQ(400, HandleCalendarUpload(ctx_, page, "multipart/form-data; boundary=f",
                                      "--f\r\nContent-Disposition: form-data; name=\"other\"\r\n\r\n"
                                      "x\r\n--f--\r\n",
                                      kNoon)
                     .Status);
  // No refused upload stored a calendar line.
  EXPECT_EQ(std::string::npos, Dump().find("calendar "));

  // An operator file is used until the account uploads its own.
  testutil::WriteFile(dir_.File(*calendar::CalendarFileName(ssh::Fingerprint(a_.PublicKey))),
                      "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//t//EN\nEND:VCALENDAR\n");
  // An empty operator calendar makes the page mention the operator and the wait return "[]".
  EXPECT_NE(std::string::npos, HandleCalendarPage(ctx_, page, kNoon).Body.find("operator"));
  EXPECT_EQ("[]", Wait(testutil::SignedQuery(a_, NonceAt(kNoon)), kNoon).Body);
  // The upload at kNoon replaces the operator's file for this account; the notice counts one event
  // and the page shows the upload time.
  Reply saved = Upload(page, kStandup, kNoon);
  EXPECT_EQ(200, saved.Status);
  EXPECT_NE(std::string::npos, saved.Body.find("Calendar saved: 1 event."));
  EXPECT_NE(std::string::npos, saved.Body.find("uploaded on 2024-05-06 12:00 UTC"));
  EXPECT_EQ(kStandupJson, Wait(testutil::SignedQuery(a_, NonceAt(kNoon)), kNoon).Body);

  // The calendar stays with the account: not with its old address, which
  // someone else may register, nor with a claim on its address.
  ASSERT_EQ(200, Post(HandleUpdate, testutil::UpdateBody(a_, "alice@example.com", "alice@new.example",
                                                         NonceAt(kNoon)),
                      kNoon)
                     .Status);
  // The new address is taken whatever its letter case, a 409; the old one is free, so c_ registers
  // it and gets no calendar.
  EXPECT_EQ(409, Post(HandleRegister, testutil::RegisterBody(c_, "Alice@New.Example", NonceAt(kNoon)),
                      kNoon)
                     .Status);
  ASSERT_EQ(201, Post(HandleRegister, testutil::RegisterBody(c_, "alice@example.com", NonceAt(kNoon)),
                      kNoon)
                     .Status);
  EXPECT_EQ("[]", Wait(testutil::SignedQuery(c_, NonceAt(kNoon)), kNoon).Body);
  EXPECT_NE(std::string::npos,
            HandleCalendarPage(ctx_, testutil::SignedQuery(c_, NonceAt(kNoon)), kNoon)
                .Body.find("No calendar is provided"));
  // a_ still gets the uploaded calendar under its new address, since uploads are stored by account
  // Id.
  EXPECT_EQ(kStandupJson, Wait(testutil::SignedQuery(a_, NonceAt(kNoon)), kNoon).Body);
}

TEST_F(SignedEndpointsTest, LongestAddressesWorkAndLongerOnesAreRefused) {
  // 64 + 1 + 63 + 1 + 63 + 1 + 61 = 254 bytes, the longest address accepted.
  const std::string longest = std::string(64, 'l') + "@" + std::string(63, 'd') + "." +
                              std::string(63, 'd') + "." + std::string(61, 'd');
  ASSERT_EQ(254u, longest.size());
  ASSERT_EQ(201, Post(HandleRegister, testutil::RegisterBody(a_, longest, NonceAt(kNow))).Status);
  // The longest address also works through the wait and the page.
  EXPECT_EQ(200, Wait(testutil::SignedQuery(a_, NonceAt(kNow))).Status);
  EXPECT_EQ(200, HandleCalendarPage(ctx_, testutil::SignedQuery(a_, NonceAt(kNow)), kNow).Status);
  // 64 + 1 + 255 = 320 bytes, refused as a malformed address.
  const std::string longer = std::string(64, 'l') + "@" + std::string(255, 'd');
  Reply refused = Post(HandleRegister, testutil::RegisterBody(b_, longer, NonceAt(kNow)));
  EXPECT_EQ(400, refused.Status);
  EXPECT_EQ("malformed request: invalid e-mail address\n", refused.Body);
}

}  // namespace
}  // namespace vintu::server
