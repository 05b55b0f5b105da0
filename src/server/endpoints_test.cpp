#include "server/endpoints.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libs/ssh/base64.h"
#include "libs/ssh/public_key.h"
#include "requests/multipart.h"
#include "server/calendar_page.h"
#include "testutil/account_database.h"
#include "testutil/scoped_temp_dir.h"
#include "testutil/scoped_time_zone.h"
#include "testutil/signed_requests.h"

namespace vintu::server {
namespace {

namespace ssh = libs::ssh;

const std::string kBoundary(60, 'c');
const std::string kType = "multipart/mixed; boundary=\"" + kBoundary + "\"";

std::string Body(const std::vector<std::string>& parts) {
  std::string body;
  for (size_t i = 0; i < parts.size(); ++i) {
    body += (i == 0 ? "--" : "\r\n--") + kBoundary + "\r\nContent-Type: application/json\r\n\r\n" +
            parts[i];
  }
  return body + "\r\n--" + kBoundary + "--\r\n";
}

std::string Signing(const std::string& fingerprint) {
  return R"({"fingerprint":")" + fingerprint +
         R"(","signature_type":"ssh-ed25519","signature":"c2ln","nonce":""})";
}

const storage::Account kAlice{"alice@example.com", "SHA256:alice", "QUxJQ0U="};
const std::string kRegister = R"({"email":"eve@example.com","public_key":"RVZF","nonce":"n1"})";
const std::string kUpdate =
    R"({"current_email":"alice@example.com","new_email":"eve@example.com","nonce":"n1"})";
const std::string kChangeKey = R"({"current_email":"alice@example.com","new_public_key":"RVZF"})";

class EndpointsTest : public testing::Test {
 protected:
  void SetUp() override {
    auto opened = storage::OpenStorage(dir_.File("accounts.db"), 1);
    ASSERT_TRUE(opened) << opened.error().text;
    storage_ = std::move(*opened);
    ASSERT_TRUE(storage_->Register(kAlice, ""));
    ctx_ = EndpointContext{storage_.get(), dir_.path()};
  }

  // Alice's account and the nonce n1 are as before.
  void ExpectNothingChanged() {
    auto alice = storage_->FindByFingerprint(kAlice.Fingerprint);
    ASSERT_TRUE(alice);
    EXPECT_EQ(kAlice.Email, alice->Email);
    EXPECT_EQ(kAlice.PublicKey, alice->PublicKey);
    // Neither Eve's address nor her key was registered.
    EXPECT_TRUE(storage_->Register({"eve@example.com", ssh::Fingerprint("EVE"), "RVZF"}, ""));
    EXPECT_TRUE(storage_->ConsumeNonce("n1"));
  }

  testutil::ScopedTempDir dir_;
  std::unique_ptr<storage::Storage> storage_;
  EndpointContext ctx_;
};

TEST_F(EndpointsTest, MalformedBodiesAre400) {
  struct Case {
    const char* name;
    Reply (*endpoint)(const EndpointContext&, std::string_view, std::string_view);
    std::string type;
    std::string body;
  };
  std::vector<Case> cases = {
      {"register: not multipart", HandleRegister, "application/json", kRegister},
      {"register: one part", HandleRegister, kType, Body({kRegister})},
      {"register: three parts", HandleRegister, kType,
       Body({kRegister, Signing("x"), Signing("x")})},
      {"register: not JSON", HandleRegister, kType, Body({"{email", Signing("x")})},
      {"register: number for a string", HandleRegister, kType,
       Body({R"({"email":1,"public_key":"RVZF","nonce":""})", Signing("x")})},
      {"register: signing part lacks a key", HandleRegister, kType,
       Body({kRegister, R"({"fingerprint":"x","signature":"c2ln","nonce":""})"})},
      {"register: e-mail that leaves the calendar directory", HandleRegister, kType,
       Body({R"({"email":"../../etc/passwd@x","public_key":"RVZF","nonce":"n2"})", Signing("x")})},
      {"register: key not base64", HandleRegister, kType,
       Body({R"({"email":"e@x","public_key":"not base64!","nonce":"n2"})", Signing("x")})},
      {"register: empty key", HandleRegister, kType,
       Body({R"({"email":"e@x","public_key":"","nonce":"n2"})", Signing("x")})},
      {"register: no nonce", HandleRegister, kType,
       Body({R"({"email":"e@x","public_key":"RVZF","nonce":""})", Signing("x")})},
      {"update: truncated", HandleUpdate, kType,
       Body({kUpdate, Signing(kAlice.Fingerprint)}).substr(0, 150)},
      {"update: invalid new e-mail", HandleUpdate, kType,
       Body({R"({"current_email":"alice@example.com","new_email":"no at sign","nonce":"n2"})",
             Signing(kAlice.Fingerprint)})},
      {"update: no nonce", HandleUpdate, kType,
       Body({R"({"current_email":"alice@example.com","new_email":"e@x","nonce":""})",
             Signing(kAlice.Fingerprint)})},
      {"change key: two parts", HandleChangeKey, kType,
       Body({kChangeKey, Signing(kAlice.Fingerprint)})},
      {"change key: new key not base64", HandleChangeKey, kType,
       Body({R"({"current_email":"alice@example.com","new_public_key":"%%%%"})",
             Signing(kAlice.Fingerprint), Signing("")})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reply reply = c.endpoint(ctx_, c.type, c.body);
    EXPECT_EQ(400, reply.Status) << reply.Body;
    EXPECT_TRUE(reply.Body.starts_with("malformed request: ")) << reply.Body;
  }
  ExpectNothingChanged();
}

TEST_F(EndpointsTest, UnverifiedOrUnknownSignersAre401AndChangeNothing) {
  struct Case {
    const char* name;
    Reply reply;
  };
  const Result<requests::SigningFields> unknown =
      requests::SigningFields{"SHA256:unknown", "ssh-ed25519", "c2ln", "n1"};
  const Result<requests::SigningFields> alice =
      requests::SigningFields{kAlice.Fingerprint, "ssh-ed25519", "c2ln", "n1"};
  const Result<requests::SigningFields> odd_fingerprint =
      requests::SigningFields{"SHA256:\xff\x01", "ssh-ed25519", "c2ln", "n1"};
  std::vector<Case> cases = {
      {"register", HandleRegister(ctx_, kType, Body({kRegister, Signing("SHA256:x")}))},
      {"update, unknown key",
       HandleUpdate(ctx_, kType, Body({kUpdate, Signing("SHA256:unknown")}))},
      {"update, known key",
       HandleUpdate(ctx_, kType, Body({kUpdate, Signing(kAlice.Fingerprint)}))},
      {"change key, unknown key",
       HandleChangeKey(ctx_, kType, Body({kChangeKey, Signing("SHA256:unknown"), Signing("")}))},
      {"change key, known key",
       HandleChangeKey(ctx_, kType, Body({kChangeKey, Signing(kAlice.Fingerprint), Signing("")}))},
      {"calendar wait, unknown key", HandleCalendarWait(ctx_, unknown, 0)},
      {"calendar wait, known key", HandleCalendarWait(ctx_, alice, 0)},
      {"calendar wait, fingerprint no key can have", HandleCalendarWait(ctx_, odd_fingerprint, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(401, c.reply.Status);
    EXPECT_EQ("unauthorized\n", c.reply.Body);
  }
  Reply page = HandleCalendarPage(ctx_, alice);
  EXPECT_EQ(401, page.Status);
  EXPECT_EQ("text/html; charset=utf-8", page.ContentType);
  EXPECT_NE(std::string::npos, page.Body.find("<p>unauthorized</p>"));
  ExpectNothingChanged();
}

TEST_F(EndpointsTest, ErrorsMapToStatuses) {
  EXPECT_EQ(400, StatusFor(Error{ErrorCode::kMalformed, ""}));
  EXPECT_EQ(401, StatusFor(NoRows()));
  EXPECT_EQ(409, StatusFor(Error{ErrorCode::kTaken, ""}));
  EXPECT_EQ(409, StatusFor(Error{ErrorCode::kNonceUsed, ""}));
  EXPECT_EQ(500, StatusFor(Error{ErrorCode::kOther, ""}));
  Reply missing =
      HandleCalendarWait(ctx_, std::unexpected(Error{ErrorCode::kMalformed, "query needs x"}), 0);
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
    a_ = testutil::NewSigner(dir_.path(), "a", "ed25519");
    b_ = testutil::NewSigner(dir_.path(), "b", "ecdsa");
    c_ = testutil::NewSigner(dir_.path(), "c", "ed25519");
  }

  std::string db() const { return dir_.File("accounts.db"); }
  std::string Dump() const { return testutil::DumpAccountDatabase(db()); }

  Reply Post(Reply (*endpoint)(const EndpointContext&, std::string_view, std::string_view),
             const testutil::SignedBody& body) const {
    return endpoint(ctx_, body.ContentType, body.Body);
  }
  Reply Wait(const requests::SigningFields& query, std::time_t now = 0) const {
    return HandleCalendarWait(ctx_, query, now);
  }

  // The dump line of an account.
  static std::string Account(const ssh::Signer& key, const std::string& email) {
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
  size_t at = text.find(from);
  EXPECT_NE(std::string::npos, at) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}
std::string ReplaceLast(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.rfind(from);
  EXPECT_NE(std::string::npos, at) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST_F(SignedEndpointsTest, RegisterChangeEmailChangeKeyAndWait) {
  testutil::ScopedTimeZone utc("UTC0");
  Reply reg = Post(HandleRegister, testutil::RegisterBody(a_, "alice@example.com", "n1"));
  EXPECT_EQ(201, reg.Status);
  EXPECT_EQ("registered\n", reg.Body);
  EXPECT_EQ(Account(a_, "alice@example.com") + "nonce n1\n", Dump());

  Reply update =
      Post(HandleUpdate, testutil::UpdateBody(a_, "alice@example.com", "alice@new.example", "n2"));
  EXPECT_EQ(200, update.Status);
  EXPECT_EQ("e-mail changed\n", update.Body);

  Reply change = Post(HandleChangeKey, testutil::ChangeKeyBody("alice@new.example", a_, b_, "n3"));
  EXPECT_EQ(200, change.Status);
  EXPECT_EQ("key changed\n", change.Body);
  // The key change's unsigned nonce is not recorded.
  EXPECT_EQ(Account(b_, "alice@new.example") + "nonce n1\nnonce n2\n", Dump());

  testutil::WriteFile(dir_.File("alice@new.example.ics"),
                      "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//test//EN\nBEGIN:VEVENT\n"
                      "UID:1\nDTSTART:20240506T090000Z\nDTEND:20240506T091500Z\nSUMMARY:"
                      "Standup\n"
                      "END:VEVENT\nEND:VCALENDAR\n");
  const std::time_t noon = 1714996800;  // 2024-05-06 12:00 UTC
  Reply wait = Wait(testutil::SignedQuery(b_, "n4"), noon);
  EXPECT_EQ(200, wait.Status);
  EXPECT_EQ("application/json", wait.ContentType);
  EXPECT_EQ(
      R"([{"kind":"calendar#event","summary":"Standup","start":{"dateTime":"2024-05-06T09:00:00+00:00"},"end":{"dateTime":"2024-05-06T09:15:00+00:00"}}])",
      wait.Body);
  // The old key signs nothing any more.
  EXPECT_EQ(401, Wait(testutil::SignedQuery(a_, "n5")).Status);
  EXPECT_EQ(
      401, Post(HandleUpdate, testutil::UpdateBody(a_, "alice@new.example", "x@y.z", "n6")).Status);
  EXPECT_EQ(Account(b_, "alice@new.example") + "nonce n1\nnonce n2\nnonce n4\n", Dump());
}

TEST_F(SignedEndpointsTest, TakenValuesAndReplaysAre409AndWriteNothing) {
  auto registration = testutil::RegisterBody(a_, "alice@example.com", "n1");
  ASSERT_EQ(201, Post(HandleRegister, registration).Status);
  ASSERT_EQ(201,
            Post(HandleRegister, testutil::RegisterBody(c_, "carol@example.com", "n2")).Status);
  // There and back: without its nonce, the first change would apply again.
  auto there = testutil::UpdateBody(a_, "alice@example.com", "alice@new.example", "n3");
  ASSERT_EQ(200, Post(HandleUpdate, there).Status);
  ASSERT_EQ(200, Post(HandleUpdate,
                      testutil::UpdateBody(a_, "alice@new.example", "alice@example.com", "n4"))
                     .Status);
  ASSERT_EQ(200, Wait(testutil::SignedQuery(a_, "n5")).Status);
  const std::string before = Dump();

  struct Case {
    const char* name;
    Reply reply;
    const char* body;
  };
  const Case cases[] = {
      {"e-mail taken", Post(HandleRegister, testutil::RegisterBody(b_, "carol@example.com", "n9")),
       "e-mail already registered\n"},
      {"key taken", Post(HandleRegister, testutil::RegisterBody(a_, "other@example.com", "n9")),
       "key already registered\n"},
      {"registration replayed", Post(HandleRegister, registration), "nonce already used\n"},
      {"e-mail change replayed", Post(HandleUpdate, there), "nonce already used\n"},
      {"e-mail change to a taken address",
       Post(HandleUpdate, testutil::UpdateBody(a_, "alice@example.com", "carol@example.com", "n9")),
       "e-mail already registered\n"},
      {"key change to a registered key",
       Post(HandleChangeKey, testutil::ChangeKeyBody("alice@example.com", a_, c_, "n9")),
       "key already registered\n"},
      {"calendar wait replayed", Wait(testutil::SignedQuery(a_, "n5")), "nonce already used\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(409, c.reply.Status);
    EXPECT_EQ(c.body, c.reply.Body);
  }
  // n9 was never used up.
  EXPECT_EQ(before, Dump());
}

TEST_F(SignedEndpointsTest, OnlyTheSignedNonceCounts) {
  ASSERT_EQ(201,
            Post(HandleRegister, testutil::RegisterBody(a_, "alice@example.com", "n1")).Status);
  // The same unsigned nonce beside another signed one.
  auto carol = testutil::RegisterBody(c_, "carol@example.com", "n2");
  carol.Body = ReplaceLast(carol.Body, R"("nonce":"n2")", R"("nonce":"n1")");
  EXPECT_EQ(201, Post(HandleRegister, carol).Status);
  // A fresh unsigned nonce beside a used signed one.
  auto update = testutil::UpdateBody(a_, "alice@example.com", "alice@new.example", "n1");
  update.Body = ReplaceLast(update.Body, R"("nonce":"n1")", R"("nonce":"fresh")");
  EXPECT_EQ(409, Post(HandleUpdate, update).Status);
  // The signed nonce cannot be changed without the key.
  auto resigned = testutil::UpdateBody(a_, "alice@example.com", "alice@new.example", "n1");
  resigned.Body = ReplaceFirst(resigned.Body, R"("nonce":"n1")", R"("nonce":"n3")");
  EXPECT_EQ(401, Post(HandleUpdate, resigned).Status);
  EXPECT_EQ(
      Account(a_, "alice@example.com") + Account(c_, "carol@example.com") + "nonce n1\nnonce n2\n",
      Dump());
}

TEST_F(SignedEndpointsTest, KeyChangeNeedsTheRegisteredKeyAndTheNewOne) {
  ASSERT_EQ(201,
            Post(HandleRegister, testutil::RegisterBody(a_, "alice@example.com", "n1")).Status);
  ASSERT_EQ(201,
            Post(HandleRegister, testutil::RegisterBody(c_, "carol@example.com", "n2")).Status);
  const std::string before = Dump();

  // The third part signed by a key other than the one the request names.
  requests::ChangeKeyRequest record;
  record.JSON = {"alice@example.com", ssh::Base64Encode(b_.PublicKey.Blob)};
  testutil::SignedBody not_new_key;
  auto writer = requests::CreateMultipartRequestWithNewKey(record, &not_new_key.Body, a_, c_);
  ASSERT_TRUE(writer);
  writer->Close();
  not_new_key.ContentType = "multipart/mixed; boundary=\"" + writer->Boundary() + "\"";

  struct Case {
    const char* name;
    testutil::SignedBody body;
  };
  const Case cases[] = {
      {"signed by the new key only", testutil::ChangeKeyBody("alice@example.com", b_, b_, "")},
      {"third part not by the new key", not_new_key},
      {"another account's e-mail", testutil::ChangeKeyBody("carol@example.com", a_, b_, "")},
      {"another account's key", testutil::ChangeKeyBody("alice@example.com", c_, b_, "")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reply reply = Post(HandleChangeKey, c.body);
    EXPECT_EQ(401, reply.Status);
    EXPECT_EQ("unauthorized\n", reply.Body);
  }
  EXPECT_EQ(before, Dump());

  auto change = testutil::ChangeKeyBody("alice@example.com", a_, b_, "n3");
  ASSERT_EQ(200, Post(HandleChangeKey, change).Status);
  const std::string after = Dump();
  // Replayed, even with a fresh unsigned nonce: the old key is gone.
  EXPECT_EQ(401, Post(HandleChangeKey, change).Status);
  change.Body = ReplaceLast(change.Body, R"("nonce":"n3")", R"("nonce":"n4")");
  EXPECT_EQ(401, Post(HandleChangeKey, change).Status);
  EXPECT_EQ(after, Dump());
}

TEST_F(SignedEndpointsTest, CalendarPageChecksTheQueryWithoutUsingUpItsNonce) {
  ASSERT_EQ(201,
            Post(HandleRegister, testutil::RegisterBody(a_, "alice@example.com", "n1")).Status);
  const auto query = testutil::SignedQuery(a_, "n2");
  for (int reload = 0; reload < 2; ++reload) {
    Reply page = HandleCalendarPage(ctx_, query);
    EXPECT_EQ(200, page.Status);
    EXPECT_EQ(RenderCalendarPage("alice@example.com", false), page.Body);
  }
  EXPECT_EQ(Account(a_, "alice@example.com") + "nonce n1\n", Dump());
  EXPECT_EQ(200, Wait(query).Status);
  EXPECT_EQ(409, Wait(query).Status);

  auto other_nonce = query;
  other_nonce.Nonce = "n3";
  auto no_nonce = query;
  no_nonce.Nonce = "";
  EXPECT_EQ(401, HandleCalendarPage(ctx_, other_nonce).Status);
  EXPECT_EQ(401, Wait(other_nonce).Status);
  EXPECT_EQ(400, HandleCalendarPage(ctx_, no_nonce).Status);
  EXPECT_EQ(400, Wait(no_nonce).Status);
  EXPECT_EQ(Account(a_, "alice@example.com") + "nonce n1\nnonce n2\n", Dump());
}

}  // namespace
}  // namespace vintu::server
