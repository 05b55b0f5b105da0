/*
 * Builds the signer that account requests are signed with, either through the SSH agent or from a
 * private key file. FindSigner tries the agent first: ConnectAndFindSigner finds the configured
 * key there and AgentSigner wraps it. On any failure it falls back to FindSignerWithoutAgent,
 * which reads the key file into wiped memory and, when the key is protected, asks for the
 * passphrase. AskForPrivateKey asks for a path and takes the same file route. Results have two
 * layers: the outer OrFatal carries failures that end the workflow (made with Fatally), and the
 * inner Result carries ordinary errors the caller may report.
 */
#include "account/auth/signers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "config/config.h"
#include "account/auth/agent.h"
#include "signing/ssh/private_key.h"
#include "signing/ssh/secret.h"
#include "logger/logger.h"

namespace vintu::interactions::auth {
namespace {

// The passphrase loop counts attempts from 1 and stops when the counter equals this. After the
// third wrong answer it returns "max attempts used" without a fourth prompt.
constexpr int kPassphraseAttempts = 3;

// The whole file at `path`, in memory that is wiped on release.
Result<ssh::SecretString> readSecretFile(const std::string& path) {
  // O_CLOEXEC keeps the descriptor of the key file from passing into programs started with exec.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(ErrnoError("open", path, errno));
  ssh::SecretString text = ssh::NewSecretString(16 * 1024);
  char chunk[4096];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    // A read cut short by a signal before any data arrives is retried rather than reported.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Error err = ErrnoError("read", path, errno);
      close(fd);
      // The stack buffer may still hold key bytes, so it is wiped on the error exit as well as on
      // the normal one.
      OPENSSL_cleanse(chunk, sizeof chunk);
      return std::unexpected(err);
    }
    // A read of zero bytes is end of file; the loop ends only here or on an error.
    if (n == 0) break;
    text.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  OPENSSL_cleanse(chunk, sizeof chunk);
  return text;
}

}  // namespace

Result<ssh::Signer> AgentSigner(ssh::Agent agent, const ssh::AgentKey& key) {
  // The blob is parsed before the agent is moved, so a key this program cannot use fails before
  // the connection is wrapped.
  auto pub = ssh::ParsePublicKey(key.Blob);
  if (!pub) return std::unexpected(pub.error());
  // The connection stays open for as long as a copy of the signer lives.
  auto shared = std::make_shared<ssh::Agent>(std::move(agent));
  ssh::Signer signer;
  signer.PublicKey = *pub;
  // Each copy of the signer shares the one agent connection, and each Sign call asks the agent to
  // sign with the captured blob.
  signer.Sign = [shared, blob = key.Blob](std::string_view data) {
    return shared->Sign(blob, data);
  };
  return signer;
}

Result<ssh::Signer> ConnectAndFindSigner(const std::string& fingerprint) {
  auto found = libs::auth::ConnectAndFindKey(fingerprint);
  if (!found) return std::unexpected(found.error());
  return AgentSigner(std::move(found->Agent), found->Key);
}

OrFatal<Result<ssh::Signer>> FindSignerWithoutAgent(const std::string& location,
                                                    const Terminal& term,
                                                    std::string_view ok_line) {
  auto text = readSecretFile(location);
  if (!text) return Fatally("Could not read private key.", text.error());
  // The view points into the secret buffer, which lives until this function returns, so every
  // parse below reads the same wiped-on-release memory.
  std::string_view file(text->data(), text->size());

  auto is_protected = ssh::IsPassphraseProtected(file);
  // A file that cannot be parsed at all is logged and returned as an ordinary (inner) error, not a
  // fatal one, and no prompt is shown.
  if (!is_protected) {
    logger::LogError("Could not parse private key.", is_protected.error());
    return Result<ssh::Signer>(std::unexpected(is_protected.error()));
  }
  if (!*is_protected) {
    // An unprotected key is parsed with an empty passphrase. Nothing is printed, not even ok_line.
    auto signer = ssh::ParsePrivateKey(file, "");
    if (!signer) logger::LogError("Could not parse private key.", signer.error());
    return signer;
  }

  // For example, answers "a", "b", "c": attempts 1 and 2 print "\nBad password." and loop, and
  // attempt 3 prints the maxed line and returns.
  for (int attempt = 1;; ++attempt) {
    auto passphrase = term.AskForPassword("Enter passphrase: ");
    if (!passphrase) return Fatally("Could not read user input.", passphrase.error());
    auto signer =
        ssh::ParsePrivateKey(file, std::string_view(passphrase->data(), passphrase->size()));
    if (signer) {
      *term.Out << ok_line << "\n";
      return signer;
    }
    if (attempt == kPassphraseAttempts) {
      *term.Out << "\nBad password. Attempts maxed, aborting.\n";
      return Result<ssh::Signer>(Fail("max attempts used"));
    }
    *term.Out << "\nBad password.\n";
  }
}

OrFatal<Result<ssh::Signer>> FindSigner(const config::Security& security, const Terminal& term) {
  auto signer = ConnectAndFindSigner(security.PublicKeyFingerprint);
  if (signer) return signer;
  // The reason the agent failed goes only to the debug log. The user sees just the generic line
  // below, whatever the cause.
  logger::Debugf("Not signing through the ssh-agent: {}", signer.error().text);
  *term.Out << "Cannot connect to ssh-agent, manually signing...\n";
  return FindSignerWithoutAgent(security.PrivateKeyLocation, term);
}

OrFatal<Result<SignerAndPath>> AskForPrivateKey(const Terminal& term) {
  auto path = term.AskForInput("Enter new private key location: ");
  // Failing to read the path is an ordinary error here, while failing to read a passphrase later
  // is fatal.
  if (!path) return Result<SignerAndPath>(std::unexpected(path.error()));
  auto signer = FindSignerWithoutAgent(*path, term);
  // A fatal outer error is passed up unchanged; the next line passes up an inner error the same
  // way.
  if (!signer) return std::unexpected(signer.error());
  if (!*signer) return Result<SignerAndPath>(std::unexpected(signer->error()));
  // The signer is moved out of the nested result, and the path is kept exactly as typed.
  return Result<SignerAndPath>(SignerAndPath{std::move(**signer), *path});
}

}  // namespace vintu::interactions::auth
