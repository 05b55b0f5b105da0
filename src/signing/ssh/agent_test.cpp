/*
 * Tests Agent in two ways. Against a real agent, it compares the listed keys and signatures with
 * those made from the same key files. Against CannedAgent, which holds one fixed reply, it checks
 * how each broken answer is reported.
 */
#include "signing/ssh/agent.h"

#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "signing/ssh/private_key.h"
#include "signing/ssh/wire.h"
#include "testutil/scoped_temp_dir.h"
#include "testutil/ssh_tools.h"

namespace vintu::libs::ssh {
namespace {

using testutil::MakeKey;
using testutil::ReadFile;
using testutil::ScopedTempDir;
using testutil::TestAgent;

TEST(Agent, ListsAndSignsLikeTheKeyFiles) {
  ScopedTempDir dir;
  TestAgent real;
  const std::vector<std::vector<std::string>> key_args = {{"-t", "ed25519", "-N", ""},
                                                          {"-t", "rsa", "-b", "2048", "-N", ""},
                                                          {"-t", "ecdsa", "-N", ""}};
  std::vector<Signer> files;
  // Each key is added to the agent and also parsed from its file, so files[i] lines up with the
  // agent's i-th listed key.
  for (size_t i = 0; i < key_args.size(); ++i) {
    std::string path = MakeKey(dir.path(), "k" + std::to_string(i), key_args[i]);
    ASSERT_TRUE(real.Add(path));
    files.push_back(*ParsePrivateKey(ReadFile(path), ""));
  }

  auto agent = Agent::Connect(real.Socket());
  ASSERT_TRUE(agent) << agent.error().text;
  auto keys = agent->List();
  ASSERT_TRUE(keys) << keys.error().text;
  ASSERT_EQ(files.size(), keys->size());
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].PublicKey.Type);
    const AgentKey& key = (*keys)[i];
    EXPECT_EQ(files[i].PublicKey.Blob, key.Blob);
    EXPECT_EQ(files[i].PublicKey.Type, key.Format);
    EXPECT_EQ("test", key.Comment);

    const std::string data = R"({"email":"me@example.com","public_key":"AAAA","nonce":""})";
    auto by_agent = agent->Sign(key.Blob, data);
    ASSERT_TRUE(by_agent) << by_agent.error().text;
    auto by_file = files[i].Sign(data);
    ASSERT_TRUE(by_file);
    EXPECT_EQ(by_file->Format, by_agent->Format);
    EXPECT_TRUE(Verify(files[i].PublicKey, data, *by_agent));
    // ECDSA signing uses a random nonce, so those blobs differ between signers and only format and
    // verification are compared.
    if (key.Format != "ecdsa-sha2-nistp256") {
      // Ed25519 and PKCS #1 v1.5 signatures are deterministic.
      EXPECT_EQ(by_file->Blob, by_agent->Blob);
    }
  }

  // A well-formed Ed25519 blob for a key the agent does not hold, which it refuses with a failure
  // message.
  std::string unknown;
  AppendString(&unknown, "ssh-ed25519");
  AppendString(&unknown, std::string(32, 'x'));
  auto refused = agent->Sign(unknown, "data");
  ASSERT_FALSE(refused);
  EXPECT_EQ("agent: failure", refused.error().text);
}

TEST(Agent, ConnectErrors) {
  auto empty = Agent::Connect("");
  ASSERT_FALSE(empty);
  EXPECT_EQ("dial unix: missing address", empty.error().text);
  auto missing = Agent::Connect("/nonexistent/agent.sock");
  ASSERT_FALSE(missing);
  EXPECT_EQ("dial unix /nonexistent/agent.sock: no such file or directory", missing.error().text);
}

// An agent that answers any request with `reply` and then stops sending.
class CannedAgent {
 public:
  explicit CannedAgent(const std::string& reply) {
    // The reply is written and the write side shut down, so the client reads the reply and then
    // end of stream; the client's own request stays unread in the socket.
    socketpair(AF_UNIX, SOCK_STREAM, 0, fds_);
    (void)!write(fds_[1], reply.data(), reply.size());
    shutdown(fds_[1], SHUT_WR);
  }
  ~CannedAgent() { close(fds_[1]); }
  // The returned Agent owns fds_[0] and closes it, so the destructor closes only fds_[1].
  Agent Client() { return Agent(fds_[0]); }

 private:
  int fds_[2] = {-1, -1};
};

std::string Message(const std::string& payload) {
  std::string framed;
  AppendString(&framed, payload);
  return framed;
}

TEST(Agent, BrokenAnswersAreErrors) {
  std::string one_key = std::string(1, '\x0c');
  AppendUint32(&one_key, 2);  // announces two keys, holds one
  AppendString(&one_key, "blob");
  AppendString(&one_key, "comment");
  struct Case {
    std::string name;
    std::string reply;
    std::string want;
  };
  // Worked cases: "closed mid-answer" announces 100 bytes but sends only 16 after the header;
  // "oversized" announces 0x00100001 = 1048577 bytes, over the 262144 limit; 0x06 is not the
  // identities answer 0x0c, and 0x05 is the failure byte.
  const Case cases[] = {
      {"closed at once", "", "agent: connection closed"},
      {"closed mid-answer", Message(std::string(100, '\x0c')).substr(0, 20),
       "agent: connection closed"},
      {"empty message", Message(""), "agent: malformed reply"},
      {"oversized", std::string("\x00\x10\x00\x01", 4), "agent: malformed reply"},
      {"wrong answer type", Message(std::string("\x06", 1)), "agent: malformed reply"},
      {"fewer keys than announced", Message(one_key), "agent: malformed reply"},
      {"refusal", Message(std::string("\x05", 1)), "agent: failure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CannedAgent canned(c.reply);
    Agent agent = canned.Client();
    auto keys = agent.List();
    ASSERT_FALSE(keys);
    EXPECT_EQ(c.want, keys.error().text);
  }

  // 0x0e is the sign response type, but the string it carries does not parse as a signature.
  std::string bad_signature = std::string(1, '\x0e');
  AppendString(&bad_signature, "not a signature");
  CannedAgent canned(Message(bad_signature));
  Agent agent = canned.Client();
  auto sig = agent.Sign("blob", "data");
  ASSERT_FALSE(sig);
  EXPECT_EQ("agent: malformed reply", sig.error().text);
}

}  // namespace
}  // namespace vintu::libs::ssh
