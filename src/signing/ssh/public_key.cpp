#include "signing/ssh/public_key.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <fmt/format.h>

#include "signing/ssh/base64.h"
#include "signing/ssh/openssl_internal.h"
#include "signing/ssh/wire.h"

namespace vintu::libs::ssh {
namespace {

Error didNotVerify() { return Error{ErrorCode::kOther, "ssh: signature did not verify"}; }
Error malformedSignature() { return Error{ErrorCode::kOther, "ssh: malformed signature"}; }

// Checks `sig` over `data` with `md` (null for Ed25519, which hashes itself).
Result<> digestVerify(EVP_PKEY* pkey, const EVP_MD* md, std::string_view data,
                      std::string_view sig) {
  MdCtxHandle ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, pkey) <= 0) {
    return std::unexpected(openSSLError("ssh: cannot check signature"));
  }
  int ok =
      EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                       reinterpret_cast<const unsigned char*>(data.data()), data.size());
  ERR_clear_error();
  if (ok != 1) return std::unexpected(didNotVerify());
  return {};
}

// The DER form OpenSSL checks, of an SSH ECDSA blob (mpint r, mpint s).
Result<std::string> ecdsaBlobToDER(std::string_view blob) {
  WireReader r(blob);
  auto rr = r.ReadMpint();
  auto ss = rr ? r.ReadMpint() : rr;
  if (!rr || !ss || !r.Empty()) return std::unexpected(malformedSignature());
  EcdsaSigHandle sig(ECDSA_SIG_new());
  BnHandle bn_r = bnFromBytes(*rr);
  BnHandle bn_s = bnFromBytes(*ss);
  if (!sig || !bn_r || !bn_s || ECDSA_SIG_set0(sig.get(), bn_r.get(), bn_s.get()) != 1) {
    return std::unexpected(openSSLError("ssh: cannot check signature"));
  }
  bn_r.release();  // owned by sig now
  bn_s.release();
  int len = i2d_ECDSA_SIG(sig.get(), nullptr);
  if (len <= 0) return std::unexpected(openSSLError("ssh: cannot check signature"));
  std::string der(static_cast<size_t>(len), '\0');
  unsigned char* p = reinterpret_cast<unsigned char*>(der.data());
  i2d_ECDSA_SIG(sig.get(), &p);
  return der;
}

}  // namespace

Result<PublicKey> ParsePublicKey(std::string_view blob) {
  WireReader r(blob);
  auto type = r.ReadString();
  if (!type) return std::unexpected(type.error());
  PublicKey key{std::string(*type), std::string(blob)};
  auto pkey = publicKeyToEVP(key);
  if (!pkey) return std::unexpected(pkey.error());
  return key;
}

std::string Fingerprint(std::string_view blob) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(blob.data(), blob.size(), digest, &len, EVP_sha256(), nullptr);
  return "SHA256:" + Base64EncodeRaw(std::string_view(reinterpret_cast<char*>(digest), len));
}

Result<> Verify(const PublicKey& key, std::string_view data, const Signature& sig) {
  auto pkey = publicKeyToEVP(key);
  if (!pkey) return std::unexpected(pkey.error());
  auto mismatch = [&] {
    return Fail(fmt::format("ssh: signature type {} for key type {}", sig.Format, key.Type));
  };

  if (key.Type == kEd25519) {
    if (sig.Format != kEd25519) return mismatch();
    if (sig.Blob.size() != 64) return std::unexpected(malformedSignature());
    return digestVerify(pkey->get(), nullptr, data, sig.Blob);
  }

  if (key.Type == kRSA) {
    const EVP_MD* md = sig.Format == kRSA         ? EVP_sha1()
                       : sig.Format == kRSASHA256 ? EVP_sha256()
                       : sig.Format == kRSASHA512 ? EVP_sha512()
                                                  : nullptr;
    if (md == nullptr) return mismatch();
    // Signers may drop leading zero bytes; OpenSSL wants the modulus length.
    size_t size = static_cast<size_t>(EVP_PKEY_get_size(pkey->get()));
    if (sig.Blob.size() > size) return std::unexpected(didNotVerify());
    std::string padded(size - sig.Blob.size(), '\0');
    padded += sig.Blob;
    return digestVerify(pkey->get(), md, data, padded);
  }

  const Curve* curve = CurveForKeyType(key.Type);
  if (curve == nullptr) return Fail(fmt::format("ssh: unsupported key type \"{}\"", key.Type));
  if (sig.Format != key.Type) return mismatch();
  auto der = ecdsaBlobToDER(sig.Blob);
  if (!der) return std::unexpected(der.error());
  return digestVerify(pkey->get(), curve->Digest(), data, *der);
}

std::string MarshalSignature(const Signature& sig) {
  std::string out;
  AppendString(&out, sig.Format);
  AppendString(&out, sig.Blob);
  return out;
}

Result<Signature> ParseSignature(std::string_view wire) {
  WireReader r(wire);
  auto format = r.ReadString();
  if (!format) return std::unexpected(format.error());
  auto blob = r.ReadString();
  if (!blob) return std::unexpected(blob.error());
  if (!r.Empty()) return Fail("ssh: trailing data");
  return Signature{std::string(*format), std::string(*blob)};
}

}  // namespace vintu::libs::ssh
