#include "signing/ssh/private_key.h"

#include <memory>
#include <string>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fmt/format.h>

#include "signing/ssh/openssl_internal.h"
#include "signing/ssh/private_key_internal.h"
#include "signing/ssh/wire.h"

namespace vintu::libs::ssh {
namespace {

constexpr std::string_view kOpenSSHBlock = "OPENSSH PRIVATE KEY";
// PEM blocks handed to OpenSSL.
constexpr std::string_view kOpenSSLBlocks[] = {"RSA PRIVATE KEY", "EC PRIVATE KEY", "PRIVATE KEY",
                                               "ENCRYPTED PRIVATE KEY"};

// ---------------------------------------------------------------------------
// PEM armour.

struct PemBlock {
  std::string_view Type;  // "OPENSSH PRIVATE KEY"
  std::string_view Body;  // between the BEGIN and END lines
};

Result<PemBlock> findPem(std::string_view file) {
  constexpr std::string_view kBegin = "-----BEGIN ";
  size_t begin = file.find(kBegin);
  if (begin == std::string_view::npos) return Fail("ssh: no key found");
  size_t type_start = begin + kBegin.size();
  size_t type_end = file.find("-----", type_start);
  if (type_end == std::string_view::npos) return Fail("ssh: no key found");
  std::string_view type = file.substr(type_start, type_end - type_start);
  size_t body_start = type_end + 5;
  std::string end_line = fmt::format("-----END {}-----", type);
  size_t end = file.find(end_line, body_start);
  if (end == std::string_view::npos) return Fail("ssh: no key found");
  return PemBlock{type, file.substr(body_start, end - body_start)};
}

bool isOpenSSLBlock(std::string_view type) {
  for (std::string_view t : kOpenSSLBlocks) {
    if (type == t) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// PEM keys, read by OpenSSL.

int passphraseCallback(char* buf, int size, int, void* user) {
  const auto* passphrase = static_cast<const std::string_view*>(user);
  if (passphrase->size() > static_cast<size_t>(size)) return -1;
  passphrase->copy(buf, passphrase->size());
  return static_cast<int>(passphrase->size());
}

Result<PkeyHandle> pemKey(std::string_view file, std::string_view passphrase, bool is_protected) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(file.data(), static_cast<int>(file.size())), &BIO_free);
  if (!bio) return std::unexpected(openSSLError("ssh: cannot read key"));
  // The callback always answers, so OpenSSL never prompts on the terminal itself.
  EVP_PKEY* raw = PEM_read_bio_PrivateKey(bio.get(), nullptr, passphraseCallback, &passphrase);
  ERR_clear_error();
  if (raw == nullptr) {
    return std::unexpected(is_protected ? incorrectPassphrase() : invalidKey());
  }
  return PkeyHandle(raw);
}

// ---------------------------------------------------------------------------
// Signing.

Result<Signature> signWith(EVP_PKEY* pkey, const PublicKey& pub, std::string_view data) {
  const EVP_MD* md = nullptr;
  const Curve* curve = CurveForKeyType(pub.Type);
  if (pub.Type == kRSA) md = EVP_sha1();
  if (curve != nullptr) md = curve->Digest();
  MdCtxHandle ctx(EVP_MD_CTX_new());
  std::string sig(static_cast<size_t>(EVP_PKEY_get_size(pkey)), '\0');
  size_t len = sig.size();
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, md, nullptr, pkey) <= 0 ||
      EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len,
                     reinterpret_cast<const unsigned char*>(data.data()), data.size()) <= 0) {
    return std::unexpected(openSSLError("ssh: signing failed"));
  }
  sig.resize(len);
  if (curve == nullptr) return Signature{pub.Type, sig};

  // ECDSA: OpenSSL's DER into SSH's mpint r, mpint s.
  const auto* p = reinterpret_cast<const unsigned char*>(sig.data());
  EcdsaSigHandle parsed(d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(sig.size())));
  if (!parsed) return std::unexpected(openSSLError("ssh: signing failed"));
  std::string blob;
  AppendMpint(&blob, bnToBytes(ECDSA_SIG_get0_r(parsed.get())));
  AppendMpint(&blob, bnToBytes(ECDSA_SIG_get0_s(parsed.get())));
  return Signature{pub.Type, blob};
}

Result<Signer> signerFromEVP(PkeyHandle pkey) {
  auto pub = publicKeyFromEVP(pkey.get());
  if (!pub) return std::unexpected(pub.error());
  // Shared by the copies of the signer's function; freed (and wiped by
  // OpenSSL) with the last one.
  std::shared_ptr<EVP_PKEY> key(pkey.release(), EVP_PKEY_free);
  Signer signer;
  signer.PublicKey = *pub;
  signer.Sign = [key, pub = *pub](std::string_view data) { return signWith(key.get(), pub, data); };
  return signer;
}

// Reads `file` up to the point where it is known whether it is protected;
// with `inspect_only` false also decrypts and returns the key.
Result<PkeyHandle> readKey(std::string_view file, std::string_view passphrase, bool* is_protected,
                           bool inspect_only) {
  auto block = findPem(file);
  if (!block) return std::unexpected(block.error());
  if (block->Type == kOpenSSHBlock) {
    return openSSHKey(block->Body, passphrase, is_protected, inspect_only);
  }
  if (!isOpenSSLBlock(block->Type)) {
    return Fail(fmt::format("ssh: unsupported key type \"{}\"", block->Type));
  }
  *is_protected = block->Type == "ENCRYPTED PRIVATE KEY" ||
                  block->Body.find("Proc-Type: 4,ENCRYPTED") != std::string_view::npos;
  if (inspect_only) return PkeyHandle();
  return pemKey(file, passphrase, *is_protected);
}

}  // namespace

Result<bool> IsPassphraseProtected(std::string_view file) {
  bool is_protected = false;
  auto read = readKey(file, "", &is_protected, true);
  if (!read) return std::unexpected(read.error());
  return is_protected;
}

Result<Signer> ParsePrivateKey(std::string_view file, std::string_view passphrase) {
  bool is_protected = false;
  auto pkey = readKey(file, passphrase, &is_protected, false);
  if (!pkey) return std::unexpected(pkey.error());
  return signerFromEVP(std::move(*pkey));
}

}  // namespace vintu::libs::ssh
