#include "server/endpoints.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/signature_check.h"
#include "testutil/scoped_temp_dir.h"

namespace vintu::server {
namespace {

const std::string kBoundary(60, 'c');
const std::string kType = "multipart/mixed; boundary=\"" + kBoundary + "\"";

std::string Body(const std::vector<std::string>& parts) {
  std::string body;
  for (size_t i = 0; i < parts.size(); ++i) {
    body += (i == 0 ? "--" : "\r\n--") + kBoundary + "\r\nContent-Type: application/json\r\n\r\n" + parts[i];
  }
  return body + "\r\n--" + kBoundary + "--\r\n";
}

std::string Signing(const std::string& fingerprint) {
  return R"({"fingerprint":")" + fingerprint + R"(","signature_type":"ssh-ed25519","signature":"c2ln","nonce":""})";
}

const storage::Account kAlice{"alice@example.com", "SHA256:alice", "QUxJQ0U="};
const std::string kRegister = R"({"email":"eve@example.com","public_key":"RVZF","nonce":"n1"})";
const std::string kUpdate = R"({"current_email":"alice@example.com","new_email":"eve@example.com","nonce":"n1"})";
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
    EXPECT_TRUE(storage_->Register({"eve@example.com", PublicKeyFingerprint("EVE"), "RVZF"}, ""));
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
      {"register: three parts", HandleRegister, kType, Body({kRegister, Signing("x"), Signing("x")})},
      {"register: not JSON", HandleRegister, kType, Body({"{email", Signing("x")})},
      {"register: number for a string", HandleRegister, kType,
       Body({R"({"email":1,"public_key":"RVZF","nonce":""})", Signing("x")})},
      {"register: signing part lacks a key", HandleRegister, kType,
       Body({kRegister, R"({"fingerprint":"x","signature":"c2ln","nonce":""})"})},
      {"register: e-mail that leaves the calendar directory", HandleRegister, kType,
       Body({R"({"email":"../../etc/passwd@x","public_key":"RVZF","nonce":""})", Signing("x")})},
      {"register: key not base64", HandleRegister, kType,
       Body({R"({"email":"e@x","public_key":"not base64!","nonce":""})", Signing("x")})},
      {"register: empty key", HandleRegister, kType,
       Body({R"({"email":"e@x","public_key":"","nonce":""})", Signing("x")})},
      {"update: truncated", HandleUpdate, kType, Body({kUpdate, Signing(kAlice.Fingerprint)}).substr(0, 150)},
      {"update: invalid new e-mail", HandleUpdate, kType,
       Body({R"({"current_email":"alice@example.com","new_email":"no at sign","nonce":""})",
             Signing(kAlice.Fingerprint)})},
      {"change key: two parts", HandleChangeKey, kType, Body({kChangeKey, Signing(kAlice.Fingerprint)})},
      {"change key: new key not base64", HandleChangeKey, kType,
       Body({R"({"current_email":"alice@example.com","new_public_key":"%%%%"})", Signing(kAlice.Fingerprint),
             Signing("")})},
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
  const Result<SignedQuery> unknown = SignedQuery{"n1", "SHA256:unknown", "c2ln", "ssh-ed25519"};
  const Result<SignedQuery> alice = SignedQuery{"n1", kAlice.Fingerprint, "c2ln", "ssh-ed25519"};
  std::vector<Case> cases = {
      {"register", HandleRegister(ctx_, kType, Body({kRegister, Signing("SHA256:x")}))},
      {"update, unknown key", HandleUpdate(ctx_, kType, Body({kUpdate, Signing("SHA256:unknown")}))},
      {"update, known key", HandleUpdate(ctx_, kType, Body({kUpdate, Signing(kAlice.Fingerprint)}))},
      {"change key, unknown key",
       HandleChangeKey(ctx_, kType, Body({kChangeKey, Signing("SHA256:unknown"), Signing("")}))},
      {"change key, known key",
       HandleChangeKey(ctx_, kType, Body({kChangeKey, Signing(kAlice.Fingerprint), Signing("")}))},
      {"calendar wait, unknown key", HandleCalendarWait(ctx_, unknown, 0)},
      {"calendar wait, known key", HandleCalendarWait(ctx_, alice, 0)},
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
  Reply missing = HandleCalendarWait(ctx_, std::unexpected(Error{ErrorCode::kMalformed, "query needs x"}), 0);
  EXPECT_EQ(400, missing.Status);
  EXPECT_EQ("malformed request: query needs x\n", missing.Body);
}

}  // namespace
}  // namespace vintu::server
