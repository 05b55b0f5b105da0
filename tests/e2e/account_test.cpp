// End-to-end: the account commands, handed by vintu to vintu-account, against
// an HTTPS server of the test's own; the keys come from ssh-keygen and, where
// the agent signs, from a private ssh-agent.
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "signing/ssh/base64.h"
#include "signing/ssh/public_key.h"
#include "signing/requests/requests.h"
#include "testutil/https_server.h"
#include "testutil/run_vintu.h"
#include "testutil/scoped_temp_dir.h"
#include "testutil/ssh_tools.h"

namespace vintu {
namespace {

namespace ssh = libs::ssh;
using testutil::KeygenFingerprint;
using testutil::MakeKey;
using testutil::ReadFile;
using testutil::RecordedRequest;
using testutil::RunOptions;
using testutil::RunResult;
using testutil::ScopedTempDir;
using testutil::Scratch;
using testutil::TestAgent;
using testutil::TestHTTPSServer;
using testutil::WriteFile;

// The public key of a .pub file: its blob in base64 and parsed.
std::string PubBase64(const std::string& pub_path) {
  std::string line = ReadFile(pub_path);
  size_t start = line.find(' ') + 1;
  return line.substr(start, line.find(' ', start) - start);
}
ssh::PublicKey PubKey(const std::string& pub_path) {
  return *ssh::ParsePublicKey(*ssh::Base64Decode(PubBase64(pub_path)));
}

// The part bodies of a request's multipart body.
std::vector<std::string> Parts(const RecordedRequest& r) {
  std::smatch m;
  std::string type = r.Header("Content-Type");
  EXPECT_TRUE(std::regex_match(type, m, std::regex("multipart/mixed; boundary=\"([0-9a-f]{60})\"")))
      << type;
  std::string b = m[1].str();
  const std::string head = "Content-Type: application/json\r\n\r\n";
  std::string body = r.Body;
  EXPECT_TRUE(body.starts_with("--" + b + "\r\n" + head));
  EXPECT_TRUE(body.ends_with("\r\n--" + b + "--\r\n"));
  body = body.substr(b.size() + 4 + head.size());
  body = body.substr(0, body.size() - b.size() - 8);
  std::vector<std::string> parts;
  const std::string sep = "\r\n--" + b + "\r\n" + head;
  for (size_t at = body.find(sep); at != std::string::npos; at = body.find(sep)) {
    parts.push_back(body.substr(0, at));
    body = body.substr(at + sep.size());
  }
  parts.push_back(body);
  return parts;
}

requests::SigningFields SigningFieldsOf(const std::string& part) {
  auto j = nlohmann::json::parse(part);
  return {j["fingerprint"], j["signature_type"], j["signature"], j["nonce"]};
}

class E2EAccount : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(home_.File(".ssh"));
    key_ = MakeKey(home_.File(".ssh"), "id_ed25519", {"-t", "ed25519", "-N", ""});
  }

  RunOptions Env(const std::string& input = "") const {
    RunOptions o;
    o.set_env = {{"VINTU_SERVER", server_.BaseURL()},
                 {"SSL_CERT_FILE", server_.CertFile()},
                 {"HOME", home_.path()},
                 {"no_proxy", "127.0.0.1"}};
    o.unset_env = {"SSH_AUTH_SOCK", "CURL_CA_BUNDLE"};
    o.stdin_text = input;
    return o;
  }

  void WriteSecurity(const std::string& fingerprint, const std::string& location,
                     const std::string& email) const {
    WriteFile(work_.File("config.toml"), "[Security]\npublic_key_fingerprint = '" + fingerprint +
                                             "'\nprivate_key_location = '" + location +
                                             "'\nemail = '" + email + "'\n");
  }

  std::string SecurityTable() const {
    std::string text = ReadFile(work_.File("config.toml"));
    return text.substr(text.find("[Security]"));
  }

  ScopedTempDir home_;
  Scratch work_;
  TestHTTPSServer server_;
  std::string key_;
};

TEST_F(E2EAccount, RegisterSendsTheSignedKeyAndSavesTheAccount) {
  server_.SetReply({201, "welcome"});
  std::string before = ReadFile(work_.File("config.toml"));
  RunResult run = work_.Run({"register"}, Env("me@example.com\n\ny\n"));
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ(
      "Email: Signing request with private key...\n"
      "Enter private key location (" +
          key_ +
          "): "
          "Registering keys with email me@example.com, is this OK (y/n)? "
          "Registration successful, saving to local config...\n"
          "Config updated! You are registered :)\n",
      run.out);
  EXPECT_EQ("", run.err);

  auto requests = server_.Requests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("POST", requests[0].Method);
  EXPECT_EQ("/register", requests[0].Target);
  auto parts = Parts(requests[0]);
  ASSERT_EQ(2u, parts.size());
  std::string nonce = nlohmann::json::parse(parts[0])["nonce"];
  EXPECT_EQ(R"({"email":"me@example.com","public_key":")" + PubBase64(key_ + ".pub") +
                R"(","nonce":")" + nonce + "\"}",
            parts[0]);
  auto sf = SigningFieldsOf(parts[1]);
  std::string fingerprint = KeygenFingerprint(key_ + ".pub");
  EXPECT_EQ(fingerprint, sf.Fingerprint);
  EXPECT_EQ(nonce, sf.Nonce);
  EXPECT_TRUE(requests::VerifySignature(parts[0], sf, PubKey(key_ + ".pub")));

  std::string after = ReadFile(work_.File("config.toml"));
  EXPECT_EQ(before.substr(0, before.find("[Security]")), after.substr(0, after.find("[Security]")));
  EXPECT_EQ("[Security]\npublic_key_fingerprint = '" + fingerprint + "'\nprivate_key_location = '" +
                key_ + "'\nemail = 'me@example.com'\n",
            SecurityTable());
}

TEST_F(E2EAccount, FailedRegistrationsSaveNothing) {
  std::string before = ReadFile(work_.File("config.toml"));
  struct Case {
    std::string name;
    int status;
    std::string body;
    std::string server;  // "" for the test server
    std::string out_tail;
    std::string err_part;
  };
  const Case cases[] = {
      {"rejected", 409, "taken", "", "Registration failed: 409 taken\n", ""},
      {"server down", 201, "", testutil::ClosedPortURL(), "(y/n)? ",
       "FTL Registration request failed. Nothing saved. error=\"POST \\\""},
      {"server down, where to look", 201, "", testutil::ClosedPortURL(), "(y/n)? ",
       "(no account server answers there; VINTU_SERVER chooses the server)"},
      {"huge answer", 201, std::string(5 << 20, 'x'), "", "(y/n)? ",
       "response body exceeds 4194304 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.SetReply({c.status, c.body});
    RunOptions o = Env("me@example.com\n\ny\n");
    if (!c.server.empty()) o.set_env[0].second = c.server;
    RunResult run = work_.Run({"register"}, o);
    EXPECT_EQ(1, run.status);
    EXPECT_TRUE(run.out.ends_with(c.out_tail)) << run.out;
    EXPECT_NE(std::string::npos, run.err.find(c.err_part)) << run.err;
    EXPECT_EQ(before, ReadFile(work_.File("config.toml")));
  }
}

TEST_F(E2EAccount, AnUntrustedServerIsNeverTalkedTo) {
  RunOptions o = Env("me@example.com\n\ny\n");
  o.set_env[1].second = "/dev/null";  // SSL_CERT_FILE trusts nothing
  RunResult run = work_.Run({"register"}, o);
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos, run.err.find("Registration request failed. Nothing saved."));
  EXPECT_NE(std::string::npos,
            run.err.find("(the server's certificate is not trusted: set SSL_CERT_FILE to the "
                         "certificate of the authority that signed it, or VINTU_SERVER to "
                         "another "
                         "server)"))
      << run.err;
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(E2EAccount, ChangeEmailSignsThroughTheAgent) {
  TestAgent agent;
  ASSERT_TRUE(agent.Add(key_));
  std::string fingerprint = KeygenFingerprint(key_ + ".pub");
  // The key file is not needed while the agent holds the key.
  WriteSecurity(fingerprint, home_.File("gone"), "old@example.com");
  RunOptions o = Env();
  o.set_env.emplace_back("SSH_AUTH_SOCK", agent.Socket());
  o.unset_env = {"CURL_CA_BUNDLE"};

  server_.SetReply({409, "in use"});
  RunResult rejected = work_.Run({"change", "email", "new&@example.com"}, o);
  EXPECT_EQ(1, rejected.status);
  EXPECT_EQ("Status: 409\nBody: in use\n", rejected.out);
  EXPECT_NE(std::string::npos, SecurityTable().find("email = 'old@example.com'"));

  server_.SetReply({200, ""});
  RunResult run = work_.Run({"change", "email", "new&@example.com"}, o);
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("OK.\n", run.out);
  EXPECT_EQ("[Security]\npublic_key_fingerprint = '" + fingerprint + "'\nprivate_key_location = '" +
                home_.File("gone") + "'\nemail = 'new&@example.com'\n",
            SecurityTable());

  auto r = server_.Requests().back();
  EXPECT_EQ("/update", r.Target);
  auto parts = Parts(r);
  ASSERT_EQ(2u, parts.size());
  std::string nonce = nlohmann::json::parse(parts[0])["nonce"];
  EXPECT_EQ(R"({"current_email":"old@example.com","new_email":"new\u0026@example.com","nonce":")" +
                nonce + "\"}",
            parts[0]);
  EXPECT_TRUE(
      requests::VerifySignature(parts[0], SigningFieldsOf(parts[1]), PubKey(key_ + ".pub")));
}

TEST_F(E2EAccount, ChangeKeyWithAProtectedKeyOnATerminal) {
  std::string locked = MakeKey(home_.path(), "locked", {"-t", "ed25519", "-N", "old pass"});
  std::string fresh = MakeKey(home_.path(), "fresh", {"-t", "ecdsa", "-N", ""});
  WriteSecurity(KeygenFingerprint(locked + ".pub"), locked, "me@example.com");
  server_.SetReply({200, ""});
  RunOptions o = Env("wrong\nold pass\n" + fresh + "\n");
  o.stdin_tty = true;
  RunResult run = work_.Run({"change", "key"}, o);
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ(
      "Cannot connect to ssh-agent, manually signing...\n"
      "Enter passphrase: \nBad password.\nEnter passphrase: \nPassword OK...\n"
      "Enter new private key location: Config updated!\n"
      "OK. Your keys have been changed successfully.\n",
      run.out);
  EXPECT_EQ("[Security]\npublic_key_fingerprint = '" + KeygenFingerprint(fresh + ".pub") +
                "'\nprivate_key_location = '" + fresh + "'\nemail = 'me@example.com'\n",
            SecurityTable());

  auto parts = Parts(server_.Requests().at(0));
  ASSERT_EQ(3u, parts.size());
  const requests::SigningFields second = SigningFieldsOf(parts[1]);
  EXPECT_EQ(R"({"current_email":"me@example.com","new_public_key":")" + PubBase64(fresh + ".pub") +
                R"(","nonce":")" + second.Nonce + "\"}",
            parts[0]);
  EXPECT_TRUE(requests::VerifySignature(parts[0], second, PubKey(locked + ".pub")));
  auto third = SigningFieldsOf(parts[2]);
  EXPECT_EQ("", third.Fingerprint);
  EXPECT_TRUE(requests::VerifySignature(parts[0], third, PubKey(fresh + ".pub")));
}

TEST_F(E2EAccount, BadKeysEndWithAMessage) {
  WriteFile(home_.File("garbage"), "-----BEGIN OPENSSH PRIVATE KEY-----\nAAAA\n");
  std::string locked = MakeKey(home_.path(), "locked", {"-t", "ed25519", "-N", "pw"});
  struct Case {
    std::string name;
    std::string input;
    bool tty;
    std::string out_tail;
    std::string err_part;
  };
  const Case cases[] = {
      {"garbage key", "me@example.com\n" + home_.File("garbage") + "\n", false,
       "Enter private key location (" + key_ + "): ",
       "ERR Could not parse private key. error=\"ssh: no key found\""},
      {"passphrase without a terminal", "me@example.com\n" + locked + "\n", false,
       "Enter passphrase: ",
       "FTL Could not read user input. error=\"inappropriate ioctl for device\""},
      {"three wrong passphrases", "me@example.com\n" + locked + "\na\nb\nc\n", true,
       "\nBad password. Attempts maxed, aborting.\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions o = Env(c.input);
    o.stdin_tty = c.tty;
    RunResult run = work_.Run({"register"}, o);
    EXPECT_EQ(1, run.status);
    EXPECT_TRUE(run.out.ends_with(c.out_tail)) << run.out;
    EXPECT_NE(std::string::npos, run.err.find(c.err_part)) << run.err;
  }
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(E2EAccount, ChangeNeedsASubcommandOrAnAccount) {
  RunResult change = work_.Run({"change"}, Env());
  EXPECT_EQ(0, change.status);
  EXPECT_EQ("Use email or key subcommands.\n", change.out);
  RunResult key = work_.Run({"change", "key"}, Env());
  EXPECT_EQ(1, key.status);
  EXPECT_NE(std::string::npos, key.err.find("FTL You are not registered."));
}

TEST(E2ECompanion, HelpIsTheSameFromEitherProgram) {
  Scratch work;
  RunResult from_vintu = work.Run({"help", "change", "email"});
  RunResult from_companion = work.Run({"change", "email", "--help"});
  EXPECT_EQ(0, from_companion.status);
  EXPECT_EQ(from_vintu.out, from_companion.out);
  EXPECT_NE(std::string::npos, from_vintu.out.find("vintu change email <new_email> [flags]"));
  RunResult flag_first = work.Run({"-d", "register", "--help"});
  EXPECT_EQ(0, flag_first.status);
  EXPECT_EQ(work.Run({"help", "register"}).out, flag_first.out);
  RunResult completion = work.Run({"completion", "bash"});
  EXPECT_NE(std::string::npos, completion.out.find("    'change') words='email key -h --help"))
      << completion.out;
}

TEST(E2ECompanion, MissingCompanionIsOneLineAndStatusOne) {
  ScopedTempDir bin;
  std::filesystem::copy_file(testutil::VintuBinary(), bin.File("vintu"));
  std::filesystem::permissions(bin.File("vintu"), std::filesystem::perms::owner_all);
  ScopedTempDir work;
  RunOptions o;
  o.binary = bin.File("vintu");
  RunResult run = testutil::RunVintu(work.path(), {"register"}, o);
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("", run.out);
  EXPECT_TRUE(std::regex_match(
      run.err, std::regex("[0-9]{1,2}:[0-9]{2}[AP]M FTL Could not start vintu-account\\. "
                          "error=\"exec .*/vintu-account: no such file or directory\"\n")))
      << run.err;
  // Handed over before anything else: no configuration, no database.
  EXPECT_FALSE(std::filesystem::exists(work.File("config.toml")));
  EXPECT_FALSE(std::filesystem::exists(work.File("database.db")));
}

TEST(E2ECompanion, OnlyTheCompanionLinksNetworkAndCrypto) {
  RunOptions o;
  o.binary = "/usr/bin/ldd";
  RunResult vintu = testutil::RunVintu("/", {testutil::VintuBinary()}, o);
  ASSERT_EQ(0, vintu.status) << vintu.err;
  for (const char* lib : {"curl", "libssl", "libcrypto", "botan", "httplib"}) {
    EXPECT_EQ(std::string::npos, vintu.out.find(lib)) << lib << " in\n" << vintu.out;
  }
  RunResult companion = testutil::RunVintu("/", {testutil::AccountBinary()}, o);
  EXPECT_NE(std::string::npos, companion.out.find("libcurl"));
  EXPECT_NE(std::string::npos, companion.out.find("libcrypto"));
}

}  // namespace
}  // namespace vintu
