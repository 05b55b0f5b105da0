/*
 * Converts between SSH public key blobs and OpenSSL EVP_PKEY objects, and supplies shared helpers
 * for curve lookup, big-number conversion and OpenSSL error text. publicKeyToEVP checks a blob
 * field by field before building a public-only key with fromParams. publicKeyFromEVP goes the
 * other way and writes the same layout that publicKeyToEVP reads back.
 */
#include "signing/ssh/openssl_internal.h"

#include <openssl/core_names.h>
#include <openssl/err.h>

#include <fmt/format.h>

#include "signing/ssh/wire.h"

namespace vintu::libs::ssh {
namespace {

// Each row ties an SSH key type to the curve identifier inside its blobs, the OpenSSL group name
// and the hash used with it.
const Curve kCurves[] = {
    {"ecdsa-sha2-nistp256", "nistp256", "prime256v1", EVP_sha256},
    {"ecdsa-sha2-nistp384", "nistp384", "secp384r1", EVP_sha384},
    {"ecdsa-sha2-nistp521", "nistp521", "secp521r1", EVP_sha512},
};

// The smallest RSA modulus accepted, in bits, as in OpenSSH.
constexpr int kMinRSABits = 1024;

Error invalidPublicKey() { return Error{ErrorCode::kOther, "ssh: invalid public key"}; }

// Builds a public key of OpenSSL type `name` from `params`.
Result<PkeyHandle> fromParams(const char* name, OSSL_PARAM_BLD* bld) {
  // EVP_PKEY_PUBLIC_KEY selects a public-only key; any failure becomes the generic invalid public
  // key error after the OpenSSL queue is cleared.
  ParamHandle params(OSSL_PARAM_BLD_to_param(bld));
  PkeyCtxHandle ctx(EVP_PKEY_CTX_new_from_name(nullptr, name, nullptr));
  EVP_PKEY* raw = nullptr;
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0 ||
      EVP_PKEY_fromdata(ctx.get(), &raw, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0) {
    ERR_clear_error();
    return std::unexpected(invalidPublicKey());
  }
  return PkeyHandle(raw);
}

}  // namespace

const Curve* CurveForKeyType(std::string_view key_type) {
  for (const Curve& c : kCurves) {
    if (key_type == c.KeyType) return &c;
  }
  return nullptr;
}

const Curve* CurveForGroup(std::string_view group) {
  for (const Curve& c : kCurves) {
    if (group == c.Group) return &c;
  }
  return nullptr;
}

Error openSSLError(std::string_view what) {
  // ERR_get_error takes the oldest queued error, and the rest are cleared so they cannot attach to
  // a later message; with an empty queue only `what` is returned.
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return Error{ErrorCode::kOther, std::string(what)};
  char reason[256];
  ERR_error_string_n(code, reason, sizeof reason);
  return Error{ErrorCode::kOther, fmt::format("{}: {}", what, reason)};
}

BnHandle bnFromBytes(std::string_view magnitude) {
  // Reads `magnitude` as an unsigned big-endian number; the handle is null if OpenSSL cannot build
  // it.
  return BnHandle(BN_bin2bn(reinterpret_cast<const unsigned char*>(magnitude.data()),
                            static_cast<int>(magnitude.size()), nullptr));
}

std::string bnToBytes(const BIGNUM* bn) {
  // Minimal big-endian bytes without leading zeros, so zero yields an empty string.
  std::string out(static_cast<size_t>(BN_num_bytes(bn)), '\0');
  BN_bn2bin(bn, reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

Result<PkeyHandle> publicKeyToEVP(const PublicKey& key) {
  WireReader r(key.Blob);
  auto type = r.ReadString();
  if (!type) return std::unexpected(type.error());
  // The blob's own type string must agree with key.Type.
  if (*type != key.Type) return std::unexpected(invalidPublicKey());

  if (*type == kEd25519) {
    auto pub = r.ReadString();
    if (!pub) return std::unexpected(pub.error());
    if (pub->size() != 32 || !r.Empty()) return std::unexpected(invalidPublicKey());
    PkeyHandle pkey(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(pub->data()), 32));
    if (!pkey) return std::unexpected(openSSLError("ssh: invalid public key"));
    return pkey;
  }

  if (*type == kRSA) {
    auto e = r.ReadMpint();
    if (!e) return std::unexpected(e.error());
    auto n = r.ReadMpint();
    if (!n) return std::unexpected(n.error());
    // The RSA blob holds e before n. The exponent must be 1 to 4 bytes and odd.
    if (!r.Empty() || e->empty() || e->size() > 4 || (e->back() & 1) == 0) {
      return std::unexpected(invalidPublicKey());
    }
    BnHandle bn_n = bnFromBytes(*n);
    BnHandle bn_e = bnFromBytes(*e);
    if (!bn_n || !bn_e) return std::unexpected(openSSLError("ssh: invalid public key"));
    // Moduli under 1024 bits, such as a 512-bit key, get their own error message.
    if (BN_num_bits(bn_n.get()) < kMinRSABits) return Fail("ssh: RSA key too small");
    ParamBldHandle bld(OSSL_PARAM_BLD_new());
    if (!bld || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, bn_n.get()) ||
        !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, bn_e.get())) {
      return std::unexpected(openSSLError("ssh: invalid public key"));
    }
    return fromParams("RSA", bld.get());
  }

  if (const Curve* curve = CurveForKeyType(*type)) {
    auto ident = r.ReadString();
    if (!ident) return std::unexpected(ident.error());
    auto point = r.ReadString();
    if (!point) return std::unexpected(point.error());
    // The point must be in uncompressed form, starting with 0x04.
    if (*ident != curve->Ident || !r.Empty() || point->empty() || (*point)[0] != 0x04) {
      return std::unexpected(invalidPublicKey());
    }
    ParamBldHandle bld(OSSL_PARAM_BLD_new());
    if (!bld ||
        !OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, curve->Group, 0) ||
        !OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, point->data(),
                                          point->size())) {
      return std::unexpected(openSSLError("ssh: invalid public key"));
    }
    return fromParams("EC", bld.get());
  }

  return Fail(fmt::format("ssh: unsupported key type \"{}\"", *type));
}

Result<PublicKey> publicKeyFromEVP(EVP_PKEY* pkey) {
  std::string blob;
  if (EVP_PKEY_get_base_id(pkey) == EVP_PKEY_ED25519) {
    unsigned char pub[32];
    size_t len = sizeof pub;
    if (EVP_PKEY_get_raw_public_key(pkey, pub, &len) <= 0 || len != sizeof pub) {
      return std::unexpected(openSSLError("ssh: cannot read Ed25519 key"));
    }
    AppendString(&blob, kEd25519);
    AppendString(&blob, std::string_view(reinterpret_cast<const char*>(pub), len));
    return PublicKey{kEd25519, blob};
  }

  if (EVP_PKEY_get_base_id(pkey) == EVP_PKEY_RSA) {
    BIGNUM* n = nullptr;
    BIGNUM* e = nullptr;
    if (EVP_PKEY_get_bn_param(pkey, OSSL_PKEY_PARAM_RSA_N, &n) <= 0 ||
        EVP_PKEY_get_bn_param(pkey, OSSL_PKEY_PARAM_RSA_E, &e) <= 0) {
      // If fetching e failed, n was already allocated and is freed here; when n itself failed it
      // is null, and BN_free does nothing.
      BN_free(n);
      return std::unexpected(openSSLError("ssh: cannot read RSA key"));
    }
    BnHandle owned_n(n);
    BnHandle owned_e(e);
    if (BN_num_bits(n) < kMinRSABits) return Fail("ssh: RSA key too small");
    AppendString(&blob, kRSA);
    // Written e then n, the order publicKeyToEVP reads.
    AppendMpint(&blob, bnToBytes(e));
    AppendMpint(&blob, bnToBytes(n));
    return PublicKey{kRSA, blob};
  }

  if (EVP_PKEY_get_base_id(pkey) == EVP_PKEY_EC) {
    char group[64];
    size_t group_len = 0;
    if (EVP_PKEY_get_utf8_string_param(pkey, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group,
                                       &group_len) <= 0) {
      return std::unexpected(openSSLError("ssh: cannot read ECDSA key"));
    }
    const Curve* curve = CurveForGroup(std::string_view(group, group_len));
    if (curve == nullptr) {
      return Fail(
          fmt::format("ssh: unsupported ECDSA curve \"{}\"", std::string_view(group, group_len)));
    }
    // Asks for the uncompressed encoding so the point starts with 0x04, as publicKeyToEVP
    // requires.
    EVP_PKEY_set_utf8_string_param(pkey, OSSL_PKEY_PARAM_EC_POINT_CONVERSION_FORMAT,
                                   "uncompressed");
    // 160 bytes covers the largest curve here: a P-521 uncompressed point is 1 + 2 * 66 = 133
    // bytes.
    unsigned char point[160];
    size_t point_len = 0;
    if (EVP_PKEY_get_octet_string_param(pkey, OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point,
                                        &point_len) <= 0) {
      return std::unexpected(openSSLError("ssh: cannot read ECDSA key"));
    }
    AppendString(&blob, curve->KeyType);
    AppendString(&blob, curve->Ident);
    AppendString(&blob, std::string_view(reinterpret_cast<const char*>(point), point_len));
    return PublicKey{curve->KeyType, blob};
  }

  const char* name = EVP_PKEY_get0_type_name(pkey);
  return Fail(fmt::format("ssh: unsupported key type \"{}\"", name != nullptr ? name : "?"));
}

}  // namespace vintu::libs::ssh
