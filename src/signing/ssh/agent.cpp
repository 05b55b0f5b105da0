/*
 * Speaks the SSH agent protocol over a Unix stream socket. List and Sign each build one request
 * and hand it to roundTrip. roundTrip prefixes a four-byte length, sends the request whole, reads
 * the four-byte reply length and then exactly that many bytes, and turns an agent failure byte
 * into an error. The callers parse the reply with WireReader and refuse a wrong type byte or
 * leftover bytes.
 */
#include "signing/ssh/agent.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>

#include "signing/ssh/wire.h"

namespace vintu::libs::ssh {
namespace {

// Message numbers of the agent protocol.
constexpr uint8_t kAgentFailure = 5;
constexpr uint8_t kRequestIdentities = 11;
constexpr uint8_t kIdentitiesAnswer = 12;
constexpr uint8_t kSignRequest = 13;
constexpr uint8_t kSignResponse = 14;

// The largest reply accepted, as in OpenSSH.
constexpr uint32_t kMaxReply = 256 * 1024;

Error malformedReply() { return Error{ErrorCode::kOther, "agent: malformed reply"}; }

Result<> writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a write to an agent that has closed its end into an error rather than
    // SIGPIPE; after a short write the loop sends the rest.
    ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::unexpected(ErrnoError("write", "agent", errno));
    data.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

Result<> readExactly(int fd, char* out, size_t size) {
  while (size > 0) {
    ssize_t n = read(fd, out, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(ErrnoError("read", "agent", errno));
    if (n == 0) return Fail("agent: connection closed");
    out += n;
    size -= static_cast<size_t>(n);
  }
  return {};
}

}  // namespace

Result<Agent> Agent::Connect(std::string_view path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.empty()) return Fail("dial unix: missing address");
  // The zeroed addr supplies the terminating NUL, so the path must be shorter than sun_path, and a
  // path filling all of it is refused.
  if (path.size() >= sizeof addr.sun_path) {
    return std::unexpected(ErrnoError("dial unix", path, ENAMETOOLONG));
  }
  path.copy(addr.sun_path, path.size());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(ErrnoError("dial unix", path, errno));
  // Owning the fd before connect lets the destructor close it if connect fails.
  Agent agent(fd);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    return std::unexpected(ErrnoError("dial unix", path, errno));
  }
  return agent;
}

Agent::~Agent() {
  if (fd_ >= 0) close(fd_);
}

Result<std::string> Agent::roundTrip(const std::string& request) {
  std::string framed;
  AppendString(&framed, request);
  auto sent = writeAll(fd_, framed);
  if (!sent) return std::unexpected(sent.error());
  char header[4];
  auto got = readExactly(fd_, header, sizeof header);
  if (!got) return std::unexpected(got.error());
  auto length = WireReader(std::string_view(header, 4)).ReadUint32();
  // A zero length is refused as well, which guarantees reply[0] below and the type byte that List
  // and Sign read.
  if (!length || *length == 0 || *length > kMaxReply) return std::unexpected(malformedReply());
  std::string reply(*length, '\0');
  got = readExactly(fd_, reply.data(), reply.size());
  if (!got) return std::unexpected(got.error());
  if (static_cast<uint8_t>(reply[0]) == kAgentFailure) return Fail("agent: failure");
  return reply;
}

Result<std::vector<AgentKey>> Agent::List() {
  auto reply = roundTrip(std::string(1, static_cast<char>(kRequestIdentities)));
  if (!reply) return std::unexpected(reply.error());
  WireReader r(*reply);
  auto type = r.ReadByte();
  auto count = r.ReadUint32();
  if (*type != kIdentitiesAnswer || !count) return std::unexpected(malformedReply());
  std::vector<AgentKey> keys;
  for (uint32_t i = 0; i < *count; ++i) {
    auto blob = r.ReadString();
    // Reads the comment only after a good blob, otherwise carrying the blob's error to the check
    // below.
    auto comment = blob ? r.ReadString() : blob;
    if (!comment) return std::unexpected(malformedReply());
    // The key type is the first string inside the blob itself.
    auto key_type = WireReader(*blob).ReadString();
    if (!key_type) return std::unexpected(malformedReply());
    keys.push_back(AgentKey{std::string(*key_type), std::string(*blob), std::string(*comment)});
  }
  if (!r.Empty()) return std::unexpected(malformedReply());
  return keys;
}

Result<Signature> Agent::Sign(std::string_view key_blob, std::string_view data, uint32_t flags) {
  std::string request(1, static_cast<char>(kSignRequest));
  AppendString(&request, key_blob);
  AppendString(&request, data);
  AppendUint32(&request, flags);
  auto reply = roundTrip(request);
  if (!reply) return std::unexpected(reply.error());
  WireReader r(*reply);
  auto type = r.ReadByte();
  auto wire = r.ReadString();
  if (*type != kSignResponse || !wire || !r.Empty()) return std::unexpected(malformedReply());
  auto sig = ParseSignature(*wire);
  if (!sig) return std::unexpected(malformedReply());
  return *sig;
}

}  // namespace vintu::libs::ssh
