// SSH public keys in their wire-format blob (RFC 4253 section 6.6), their
// "SHA256:" fingerprints, and checking SSH signatures with them. Supported
// key types: ssh-ed25519, ssh-rsa and ecdsa-sha2-nistp256/384/521.
#pragma once

#include <string>
#include <string_view>

#include "types/error.h"

namespace vintu::libs::ssh {

struct PublicKey {
  std::string Type;  // the blob's key type, "ssh-ed25519"
  std::string Blob;  // the whole wire-format blob
};

// An SSH signature: its format name and the blob inside it (64 bytes for
// ssh-ed25519, the PKCS #1 signature for RSA, mpint r and mpint s for ECDSA).
struct Signature {
  std::string Format;  // "ssh-ed25519", "ssh-rsa", "rsa-sha2-256", "ecdsa-sha2-nistp256"
  std::string Blob;
};

// Parses and checks a public key blob: known type, well-formed fields, no
// trailing bytes, an ECDSA point on its curve. Errors: "ssh: unsupported key
// type \"T\"", "ssh: short read", "ssh: invalid public key".
Result<PublicKey> ParsePublicKey(std::string_view blob);

// "SHA256:" and the unpadded standard base64 of the SHA-256 digest of the
// blob: what ssh-keygen -l prints for the key.
std::string Fingerprint(std::string_view blob);
inline std::string Fingerprint(const PublicKey& key) { return Fingerprint(key.Blob); }

// Succeeds exactly when `sig` is a valid signature of `data` under `key`.
// The format must suit the key: "ssh-ed25519"; "ssh-rsa" (SHA-1),
// "rsa-sha2-256" or "rsa-sha2-512" for RSA; the key's own type for ECDSA.
// Errors: "ssh: signature type F for key type T", "ssh: signature did not
// verify", "ssh: malformed signature".
Result<> Verify(const PublicKey& key, std::string_view data, const Signature& sig);

// The wire form of a signature (string format, string blob), and back.
// Errors of ParseSignature: "ssh: short read", "ssh: trailing data".
std::string MarshalSignature(const Signature& sig);
Result<Signature> ParseSignature(std::string_view wire);

}  // namespace vintu::libs::ssh
