// OpenSSL handles owned by unique_ptr, the curves of the ECDSA key types, and
// conversions between SSH key blobs and OpenSSL keys, shared by the files of
// signing/ssh.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include "signing/ssh/public_key.h"
#include "types/error.h"

namespace vintu::libs::ssh {

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
};
struct BnClearFree {
  void operator()(BIGNUM* p) const { BN_clear_free(p); }
};
struct BnCtxFree {
  void operator()(BN_CTX* p) const { BN_CTX_free(p); }
};
struct ParamBldFree {
  void operator()(OSSL_PARAM_BLD* p) const { OSSL_PARAM_BLD_free(p); }
};
struct ParamFree {
  void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};
struct EcdsaSigFree {
  void operator()(ECDSA_SIG* p) const { ECDSA_SIG_free(p); }
};
using PkeyHandle = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtxHandle = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using MdCtxHandle = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
using CipherCtxHandle = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;
using BnHandle = std::unique_ptr<BIGNUM, BnClearFree>;
using BnCtxHandle = std::unique_ptr<BN_CTX, BnCtxFree>;
using ParamBldHandle = std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree>;
using ParamHandle = std::unique_ptr<OSSL_PARAM, ParamFree>;
using EcdsaSigHandle = std::unique_ptr<ECDSA_SIG, EcdsaSigFree>;

inline constexpr char kEd25519[] = "ssh-ed25519";
inline constexpr char kRSA[] = "ssh-rsa";
inline constexpr char kRSASHA256[] = "rsa-sha2-256";
inline constexpr char kRSASHA512[] = "rsa-sha2-512";

// One ECDSA key type: its name, the curve identifier inside the blob, the
// OpenSSL group and the digest its signatures use.
struct Curve {
  const char* KeyType;  // "ecdsa-sha2-nistp256"
  const char* Ident;    // "nistp256"
  const char* Group;    // "prime256v1"
  const EVP_MD* (*Digest)();
};

// Null when `key_type` is not an ECDSA key type.
const Curve* CurveForKeyType(std::string_view key_type);
// Null when OpenSSL's group name `group` is none of the three curves.
const Curve* CurveForGroup(std::string_view group);

// "<what>: <OpenSSL's reason>", emptying OpenSSL's error queue.
Error openSSLError(std::string_view what);

BnHandle bnFromBytes(std::string_view magnitude);
// Unsigned big-endian bytes of `bn`, no leading zeros ("" for zero).
std::string bnToBytes(const BIGNUM* bn);

// The OpenSSL public key of a parsed SSH key.
Result<PkeyHandle> publicKeyToEVP(const PublicKey& key);
// The SSH public key blob of an OpenSSL key of a supported type.
Result<PublicKey> publicKeyFromEVP(EVP_PKEY* pkey);

}  // namespace vintu::libs::ssh
