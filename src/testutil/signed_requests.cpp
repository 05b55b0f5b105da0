/*
 * Builds signed request material for server tests by calling the client's request-signing code
 * directly rather than running the client. Each POST helper fills a request record and puts the
 * nonce in both the JSON part and the signing fields. It then writes a multipart body into a local
 * string and closes it into a SignedBody. Failures are recorded as gtest expectation failures, and
 * the helpers return empty values so the test continues.
 */
#include "testutil/signed_requests.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "signing/ssh/base64.h"
#include "signing/ssh/private_key.h"
#include "signing/requests/get_params.h"
#include "signing/requests/multipart.h"
#include "testutil/scoped_temp_dir.h"
#include "testutil/ssh_tools.h"
#include "types/uuid.h"

namespace vintu::testutil {
namespace {

namespace ssh = libs::ssh;

// Closes the body that `writer` wrote into `*body`.
SignedBody Close(Result<wire::MultipartWriter> writer, std::string* body) {
  EXPECT_TRUE(writer) << writer.error().text;
  if (!writer) return {};
  // Close runs before *body is moved out, so whatever it writes is part of the returned body, and
  // the content type quotes the same boundary.
  writer->Close();
  return {fmt::format("multipart/mixed; boundary=\"{}\"", writer->Boundary()), std::move(*body)};
}

}  // namespace

std::string FreshNonce() { return NewUuidV7(); }

ssh::Signer NewSigner(const std::string& dir, const std::string& name, const std::string& type) {
  std::string path = MakeKey(dir, name, {"-t", type, "-N", ""});
  auto signer = ssh::ParsePrivateKey(ReadFile(path), "");
  EXPECT_TRUE(signer) << signer.error().text;
  // On a parse failure the test is already marked failed, and a default-constructed Signer is
  // returned.
  return signer ? *signer : ssh::Signer{};
}

SignedBody RegisterBody(const ssh::Signer& key, const std::string& email,
                        const std::string& nonce) {
  requests::RegisterRequest record;
  // The JSON carries the public key as base64 of its wire blob, alongside the email and the nonce.
  record.JSON = {email, ssh::Base64Encode(key.PublicKey.Blob), nonce};
  record.SigningFields.Nonce = nonce;
  std::string body;
  auto writer = requests::CreateMultipartRequest(record, &body, key);
  return Close(std::move(writer), &body);
}

SignedBody UpdateBody(const ssh::Signer& key, const std::string& current_email,
                      const std::string& new_email, const std::string& nonce) {
  requests::UpdateRequest record;
  record.JSON = {current_email, new_email, nonce};
  record.SigningFields.Nonce = nonce;
  std::string body;
  auto writer = requests::CreateMultipartRequest(record, &body, key);
  return Close(std::move(writer), &body);
}

SignedBody ChangeKeyBody(const std::string& email, const ssh::Signer& key,
                         const ssh::Signer& new_key, const std::string& nonce) {
  requests::ChangeKeyRequest record;
  // The JSON names the new key, and the body goes through CreateMultipartRequestWithNewKey with
  // both the current and the new signer.
  record.JSON = {email, ssh::Base64Encode(new_key.PublicKey.Blob), nonce};
  record.SigningFields.Nonce = nonce;
  std::string body;
  auto writer = requests::CreateMultipartRequestWithNewKey(record, &body, key, new_key);
  return Close(std::move(writer), &body);
}

requests::SigningFields SignedQuery(const ssh::Signer& key, const std::string& nonce) {
  std::string fingerprint = ssh::Fingerprint(key.PublicKey);
  // The signature covers the nonce and the key's fingerprint. The fields returned are fingerprint,
  // signature format, base64 signature and nonce, in that order.
  auto sig = key.Sign(requests::SignedQueryBytes(nonce, fingerprint));
  EXPECT_TRUE(sig) << sig.error().text;
  if (!sig) return {};
  return {fingerprint, sig->Format, ssh::Base64Encode(sig->Blob), nonce};
}

std::string SignedQueryString(const ssh::Signer& key, const std::string& nonce) {
  auto query = requests::AuthedGETParamsWithNonce(key, nonce);
  EXPECT_TRUE(query) << query.error().text;
  return query ? *query : "";
}

}  // namespace vintu::testutil
