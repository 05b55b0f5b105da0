// The signed request records of the account server: each has a JSON part,
// which is what gets signed, and the signing fields of the key that signed
// it. Client and server share these records and their byte-exact encoding.
#pragma once

#include <string>
#include <string_view>

#include "signing/ssh/public_key.h"
#include "signing/ssh/signer.h"
#include "types/error.h"

namespace vintu::requests {

// The signature record sent beside a JSON part.
struct SigningFields {
  std::string Fingerprint;    // "fingerprint": "SHA256:..." of the signing key
  std::string SignatureType;  // "signature_type": "ssh-ed25519", "ssh-rsa", ...
  std::string Signature;      // "signature": the signature blob, standard base64
  std::string Nonce;          // "nonce"

  bool operator==(const SigningFields&) const = default;
};

// {"fingerprint":..,"signature_type":..,"signature":..,"nonce":..}
std::string EncodeSigningFields(const SigningFields& sf);

// Succeeds exactly when sf.Signature (standard base64) with format
// sf.SignatureType is a valid signature of `signed_bytes` under `key`.
// Errors: the base64 error, or those of libs::ssh::Verify. A server checks
// a request with the bytes of the JSON part exactly as it received them.
Result<> VerifySignature(std::string_view signed_bytes, const SigningFields& sf,
                         const libs::ssh::PublicKey& key);

// What every request record offers.
class Signable {
 public:
  virtual ~Signable() = default;

  // The JSON encoding of the record's JSON part.
  virtual Result<std::string> GetFieldsJSON() const = 0;
  // The Nonce of the record's signing fields.
  virtual std::string GetNonce() const = 0;
  virtual void SetSigningFields(const SigningFields& sf) = 0;
  virtual const SigningFields& GetSigningFields() const = 0;

  // The signature of GetFieldsJSON()'s bytes made by `signer`.
  Result<libs::ssh::Signature> SignFields(const libs::ssh::Signer& signer) const;
  // Succeeds exactly when the record's signing fields hold a valid signature
  // of GetFieldsJSON()'s bytes under `key` (see VerifySignature).
  Result<> VerifyFields(const libs::ssh::PublicKey& key) const;
};

struct RegisterRequestJSON {
  std::string Email;      // "email"
  std::string PublicKey;  // "public_key": standard base64 of the key blob
  std::string Nonce;      // "nonce"
};

struct RegisterRequest final : Signable {
  RegisterRequestJSON JSON;
  requests::SigningFields SigningFields;

  Result<std::string> GetFieldsJSON() const override;
  std::string GetNonce() const override { return SigningFields.Nonce; }
  void SetSigningFields(const requests::SigningFields& sf) override { SigningFields = sf; }
  const requests::SigningFields& GetSigningFields() const override { return SigningFields; }
};

struct UpdateRequestJSON {
  std::string CurrentEmail;  // "current_email"
  std::string NewEmail;      // "new_email"
  std::string Nonce;         // "nonce"
};

struct UpdateRequest final : Signable {
  UpdateRequestJSON JSON;
  requests::SigningFields SigningFields;

  Result<std::string> GetFieldsJSON() const override;
  std::string GetNonce() const override { return SigningFields.Nonce; }
  void SetSigningFields(const requests::SigningFields& sf) override { SigningFields = sf; }
  const requests::SigningFields& GetSigningFields() const override { return SigningFields; }
};

struct ChangeKeyRequestJSON {
  std::string Email;         // "current_email"
  std::string NewPublicKey;  // "new_public_key": standard base64 of the new key blob
  std::string Nonce;         // "nonce"
};

struct ChangeKeyRequest final : Signable {
  ChangeKeyRequestJSON JSON;
  requests::SigningFields SigningFields;  // made with the registered key
  requests::SigningFields VerifyNewKey;   // made with the new key; Fingerprint empty

  Result<std::string> GetFieldsJSON() const override;
  std::string GetNonce() const override { return SigningFields.Nonce; }
  void SetSigningFields(const requests::SigningFields& sf) override { SigningFields = sf; }
  const requests::SigningFields& GetSigningFields() const override { return SigningFields; }
};

}  // namespace vintu::requests
