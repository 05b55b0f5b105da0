/*
 * Reads an OpenSSH private key file body into an OpenSSL key. openSSHKey strips white space and
 * decodes the base64. parseContainer checks the container and collects views of its cipher, KDF
 * options, public key and private section. decrypt derives a key and IV with bcrypt-pbkdf and
 * decrypts the section, and parsePrivateSection rebuilds the key per type from OpenSSL parameters.
 * The rebuilt key's public blob must equal the container's public key, which also catches a
 * private section of another type.
 */
#include "signing/ssh/private_key_internal.h"

#include <string>

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <botan/pwdhash.h>
#include <fmt/format.h>

#include "signing/ssh/base64.h"
#include "signing/ssh/secret.h"
#include "signing/ssh/wire.h"

namespace vintu::libs::ssh {
namespace {

// The magic includes its terminating NUL, hence the explicit length of 15.
constexpr std::string_view kOpenSSHMagic("openssh-key-v1\0", 15);

std::string_view view(const SecretBytes& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// KeyLen + IvLen bytes are derived from the passphrase; BlockSize is what the encrypted section's
// length must be a multiple of.
struct Cipher {
  const char* Name;
  const EVP_CIPHER* (*Evp)();  // null for "none"
  size_t KeyLen;
  size_t IvLen;
  size_t BlockSize;
  size_t TagLen;  // the AEAD tag that follows the encrypted section
};

const Cipher kCiphers[] = {
    {"none", nullptr, 0, 0, 8, 0},
    {"aes128-ctr", EVP_aes_128_ctr, 16, 16, 16, 0},
    {"aes192-ctr", EVP_aes_192_ctr, 24, 16, 16, 0},
    {"aes256-ctr", EVP_aes_256_ctr, 32, 16, 16, 0},
    {"aes128-cbc", EVP_aes_128_cbc, 16, 16, 16, 0},
    {"aes192-cbc", EVP_aes_192_cbc, 24, 16, 16, 0},
    {"aes256-cbc", EVP_aes_256_cbc, 32, 16, 16, 0},
    {"aes128-gcm@openssh.com", EVP_aes_128_gcm, 16, 12, 16, 16},
    {"aes256-gcm@openssh.com", EVP_aes_256_gcm, 32, 12, 16, 16},
};

bool supportedKeyType(std::string_view type) {
  return type == kEd25519 || type == kRSA || CurveForKeyType(type) != nullptr;
}

// Views into the decoded container.
struct Container {
  // These views point into the decoded buffer given to parseContainer, so that buffer must outlive
  // the Container.
  const ssh::Cipher* Cipher = nullptr;
  std::string_view Salt;  // bcrypt-pbkdf, when encrypted
  uint32_t Rounds = 0;
  std::string_view PublicKey;
  std::string_view Encrypted;  // the private section, encrypted unless Cipher is "none"
  std::string_view Tag;
};

Result<Container> parseContainer(std::string_view decoded) {
  if (decoded.substr(0, kOpenSSHMagic.size()) != kOpenSSHMagic) {
    return std::unexpected(invalidKey());
  }
  WireReader r(decoded.substr(kOpenSSHMagic.size()));
  auto cipher_name = r.ReadString();
  // Each read runs only if the previous one succeeded, so the first error is carried to the check
  // below.
  auto kdf_name = cipher_name ? r.ReadString() : cipher_name;
  auto kdf_options = kdf_name ? r.ReadString() : kdf_name;
  if (!kdf_options) return std::unexpected(invalidKey());
  auto count = r.ReadUint32();
  // Only containers holding exactly one key are accepted.
  if (!count || *count != 1) return std::unexpected(invalidKey());
  auto public_key = r.ReadString();
  auto encrypted = public_key ? r.ReadString() : public_key;
  if (!encrypted) return std::unexpected(invalidKey());

  Container c;
  for (const Cipher& known : kCiphers) {
    if (*cipher_name == known.Name) c.Cipher = &known;
  }
  if (c.Cipher == nullptr) return Fail(fmt::format("ssh: unsupported cipher \"{}\"", *cipher_name));
  c.PublicKey = *public_key;
  c.Encrypted = *encrypted;
  // Whatever follows the encrypted section is the AEAD tag, which must be exactly TagLen bytes:
  // none for CTR, CBC and "none", 16 for GCM.
  c.Tag = r.Rest();
  if (c.Tag.size() != c.Cipher->TagLen || c.Encrypted.empty() ||
      c.Encrypted.size() % c.Cipher->BlockSize != 0) {
    return std::unexpected(invalidKey());
  }

  if (c.Cipher->Evp == nullptr) {
    if (*kdf_name != "none") return std::unexpected(invalidKey());
  } else {
    // Encrypted keys need bcrypt options: a salt string and a nonzero round count, with nothing
    // after them.
    if (*kdf_name != "bcrypt") return Fail(fmt::format("ssh: unsupported KDF \"{}\"", *kdf_name));
    WireReader o(*kdf_options);
    auto salt = o.ReadString();
    auto rounds = salt ? o.ReadUint32() : Result<uint32_t>(std::unexpected(salt.error()));
    if (!rounds || *rounds == 0 || !o.Empty()) return std::unexpected(invalidKey());
    c.Salt = *salt;
    c.Rounds = *rounds;
  }

  WireReader k(c.PublicKey);
  auto key_type = k.ReadString();
  if (!key_type) return std::unexpected(invalidKey());
  // Refusing unknown key types here makes inspection fail before any decryption is attempted.
  if (!supportedKeyType(*key_type)) {
    return Fail(fmt::format("ssh: unsupported key type \"{}\"", *key_type));
  }
  return c;
}

// The decrypted private section.
Result<SecretBytes> decrypt(const Container& c, std::string_view passphrase) {
  const Cipher& cipher = *c.Cipher;
  // Unencrypted: the section is copied into wiped memory as it stands.
  if (cipher.Evp == nullptr) return SecretBytes(c.Encrypted.begin(), c.Encrypted.end());
  // An encrypted key cannot be opened without a passphrase, so an empty one is reported as
  // incorrect rather than run through the KDF.
  if (passphrase.empty()) return std::unexpected(incorrectPassphrase());

  // Example: aes256-ctr derives 32 + 16 = 48 bytes, the first 32 the key and the last 16 the IV;
  // the GCM ciphers derive only a 12-byte IV after their key.
  SecretBytes key_iv(cipher.KeyLen + cipher.IvLen);
  try {
    auto family = Botan::PasswordHashFamily::create_or_throw("Bcrypt-PBKDF");
    family->from_iterations(c.Rounds)->derive_key(
        key_iv.data(), key_iv.size(), passphrase.data(), passphrase.size(),
        reinterpret_cast<const uint8_t*>(c.Salt.data()), c.Salt.size());
  } catch (const std::exception& e) {
    return Fail(fmt::format("ssh: bcrypt-pbkdf: {}", e.what()));
  }

  CipherCtxHandle ctx(EVP_CIPHER_CTX_new());
  // The extra 16 bytes leave room for anything EVP_DecryptFinal_ex writes after the update.
  SecretBytes plain(c.Encrypted.size() + 16);
  int len = 0;
  int final_len = 0;
  const auto* in = reinterpret_cast<const unsigned char*>(c.Encrypted.data());
  bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), cipher.Evp(), nullptr, nullptr, nullptr) == 1;
  if (ok && cipher.TagLen > 0) {
    // GCM's IV length must be set before the second init supplies the key and IV.
    ok = EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(cipher.IvLen),
                             nullptr) == 1;
  }
  ok = ok && EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key_iv.data(),
                                key_iv.data() + cipher.KeyLen) == 1;
  // Padding is off because the section's own padding is checked in parsePrivateSection.
  ok = ok && EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1;
  ok = ok && EVP_DecryptUpdate(ctx.get(), plain.data(), &len, in,
                               static_cast<int>(c.Encrypted.size())) == 1;
  if (ok && cipher.TagLen > 0) {
    // Copied because the control call takes a writable pointer.
    std::string tag(c.Tag);
    ok = EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag.size()),
                             tag.data()) == 1;
  }
  // For GCM a wrong passphrase shows here, as a tag that does not match.
  ok = ok && EVP_DecryptFinal_ex(ctx.get(), plain.data() + len, &final_len) == 1;
  // Empties OpenSSL's error queue so nothing from this attempt surfaces in later error text; every
  // failure above is reported as an incorrect passphrase.
  ERR_clear_error();
  if (!ok) return std::unexpected(incorrectPassphrase());
  plain.resize(static_cast<size_t>(len + final_len));
  return plain;
}

// ---------------------------------------------------------------------------
// OpenSSL keys from the fields of the private section.

Result<PkeyHandle> keypairFromParams(const char* name, OSSL_PARAM_BLD* bld) {
  // Builds a key pair of OpenSSL type `name` from `bld`, then runs a pairwise check so that a
  // private part not matching the public part is rejected as an invalid key.
  ParamHandle params(OSSL_PARAM_BLD_to_param(bld));
  PkeyCtxHandle ctx(EVP_PKEY_CTX_new_from_name(nullptr, name, nullptr));
  EVP_PKEY* raw = nullptr;
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0 ||
      EVP_PKEY_fromdata(ctx.get(), &raw, EVP_PKEY_KEYPAIR, params.get()) <= 0) {
    ERR_clear_error();
    return std::unexpected(invalidKey());
  }
  PkeyHandle pkey(raw);
  PkeyCtxHandle check(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey.get(), nullptr));
  if (!check || EVP_PKEY_pairwise_check(check.get()) != 1) {
    ERR_clear_error();
    return std::unexpected(invalidKey());
  }
  return pkey;
}

Result<PkeyHandle> ed25519Key(WireReader* r) {
  auto pub = r->ReadString();
  auto priv = pub ? r->ReadString() : pub;
  // The 64-byte private field is the 32-byte seed followed by the public key; its second half must
  // equal `pub`, and only the seed goes to OpenSSL.
  if (!priv || pub->size() != 32 || priv->size() != 64 || priv->substr(32) != *pub) {
    return std::unexpected(invalidKey());
  }
  PkeyHandle pkey(EVP_PKEY_new_raw_private_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(priv->data()), 32));
  if (!pkey) return std::unexpected(openSSLError("ssh: invalid private key"));
  return pkey;
}

Result<PkeyHandle> rsaKey(WireReader* r) {
  // The RSA private fields come in this order; the CRT exponents are not stored and are computed
  // below.
  std::string_view fields[6];  // n, e, d, iqmp, p, q
  for (std::string_view& f : fields) {
    auto m = r->ReadMpint();
    if (!m) return std::unexpected(invalidKey());
    f = *m;
  }
  BnHandle n = bnFromBytes(fields[0]), e = bnFromBytes(fields[1]), d = bnFromBytes(fields[2]),
           iqmp = bnFromBytes(fields[3]), p = bnFromBytes(fields[4]), q = bnFromBytes(fields[5]);
  BnHandle dmp1(BN_secure_new()), dmq1(BN_secure_new()), p1(BN_secure_new()), q1(BN_secure_new());
  BnCtxHandle bn_ctx(BN_CTX_secure_new());
  // dmp1 = d mod (p - 1) and dmq1 = d mod (q - 1), held in BN_secure_new numbers.
  bool ok = n && e && d && iqmp && p && q && dmp1 && dmq1 && p1 && q1 && bn_ctx &&
            BN_sub(p1.get(), p.get(), BN_value_one()) &&
            BN_sub(q1.get(), q.get(), BN_value_one()) &&
            BN_mod(dmp1.get(), d.get(), p1.get(), bn_ctx.get()) &&
            BN_mod(dmq1.get(), d.get(), q1.get(), bn_ctx.get());
  ParamBldHandle bld(OSSL_PARAM_BLD_new());
  ok = ok && bld && OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) &&
       OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) &&
       OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_D, d.get()) &&
       OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_FACTOR1, p.get()) &&
       OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_FACTOR2, q.get()) &&
       OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_EXPONENT1, dmp1.get()) &&
       OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_EXPONENT2, dmq1.get()) &&
       OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1, iqmp.get());
  if (!ok) {
    ERR_clear_error();
    return std::unexpected(invalidKey());
  }
  return keypairFromParams("RSA", bld.get());
}

Result<PkeyHandle> ecdsaKey(const Curve& curve, WireReader* r) {
  auto ident = r->ReadString();
  auto point = ident ? r->ReadString() : ident;
  auto d = point ? r->ReadMpint() : point;
  // The curve identifier inside the section must match the one the key type names, e.g.
  // "nistp256".
  if (!d || *ident != curve.Ident) return std::unexpected(invalidKey());
  BnHandle priv = bnFromBytes(*d);
  ParamBldHandle bld(OSSL_PARAM_BLD_new());
  if (!priv || !bld ||
      !OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, curve.Group, 0) ||
      !OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, point->data(),
                                        point->size()) ||
      !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_PRIV_KEY, priv.get())) {
    ERR_clear_error();
    return std::unexpected(invalidKey());
  }
  return keypairFromParams("EC", bld.get());
}

// The key in a decrypted private section, which must match the container's
// public key.
Result<PkeyHandle> parsePrivateSection(std::string_view plain, const Container& c) {
  WireReader r(plain);
  auto check1 = r.ReadUint32();
  auto check2 = check1 ? r.ReadUint32() : check1;
  if (!check2) return std::unexpected(invalidKey());
  // The two check words match after a correct decryption, so for an encrypted key a mismatch is
  // reported as a wrong passphrase.
  if (*check1 != *check2) {
    return std::unexpected(c.Cipher->Evp != nullptr ? incorrectPassphrase() : invalidKey());
  }
  auto type = r.ReadString();
  if (!type) return std::unexpected(invalidKey());
  Result<PkeyHandle> pkey = std::unexpected(invalidKey());
  if (*type == kEd25519) {
    pkey = ed25519Key(&r);
  } else if (*type == kRSA) {
    pkey = rsaKey(&r);
  } else if (const Curve* curve = CurveForKeyType(*type)) {
    pkey = ecdsaKey(*curve, &r);
  } else {
    return Fail(fmt::format("ssh: unsupported key type \"{}\"", *type));
  }
  if (!pkey) return std::unexpected(pkey.error());
  auto comment = r.ReadString();
  if (!comment) return std::unexpected(invalidKey());
  // Padding: 1, 2, 3, ... up to the cipher's block size.
  std::string_view padding = r.Rest();
  // Example: three bytes of padding must read 01 02 03; an empty rest is accepted.
  for (size_t i = 0; i < padding.size(); ++i) {
    if (static_cast<uint8_t>(padding[i]) != i + 1) return std::unexpected(invalidKey());
  }
  return pkey;
}

}  // namespace

Result<PkeyHandle> openSSHKey(std::string_view body, std::string_view passphrase,
                              bool* is_protected, bool inspect_only) {
  // Removes line breaks, spaces and tabs, which the strict decoder would refuse, copying the rest
  // into wiped memory.
  SecretString text = NewSecretString(body.size());
  for (char ch : body) {
    if (ch != '\n' && ch != '\r' && ch != ' ' && ch != '\t') text.push_back(ch);
  }
  auto decoded = Base64DecodeSecret(std::string_view(text.data(), text.size()));
  if (!decoded) return std::unexpected(invalidKey());
  auto c = parseContainer(view(*decoded));
  if (!c) return std::unexpected(c.error());
  *is_protected = c->Cipher->Evp != nullptr;
  // is_protected has already been set, so callers learn whether a passphrase is needed without
  // giving one; this path returns an empty handle.
  if (inspect_only) return PkeyHandle();
  auto plain = decrypt(*c, passphrase);
  if (!plain) return std::unexpected(plain.error());
  auto pkey = parsePrivateSection(view(*plain), *c);
  if (!pkey) return std::unexpected(pkey.error());
  auto pub = publicKeyFromEVP(pkey->get());
  // Deriving the public blob from the rebuilt key and comparing it with the container's public key
  // ensures both halves of the file describe the same key.
  if (!pub || pub->Blob != c->PublicKey) return std::unexpected(invalidKey());
  return pkey;
}

}  // namespace vintu::libs::ssh
