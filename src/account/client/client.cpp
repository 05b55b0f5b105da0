/*
 * Builds the account server client as a record of lambdas, each holding its own copy of the
 * ClientOptions. The three POST calls each fill a request record with a fresh version-7 UUID nonce
 * and copy that nonce into the signing fields. requests::CreateMultipartRequest (or its WithNewKey
 * form) writes the signed multipart body into a local string, and postMultipart closes the body
 * and sends it. CalendarWait signs a GET query instead of a body. ServerBaseURL,
 * CalendarWaitTimeout and StandardOptions turn raw environment values into options.
 */
#include "account/client/client.h"

#include <charconv>
#include <cstdint>
#include <string_view>

#include <fmt/format.h>

#include "account/client/http.h"
#include "signing/ssh/base64.h"
#include "signing/requests/get_params.h"
#include "signing/requests/multipart.h"
#include "types/uuid.h"

namespace vintu::clients {
namespace {

namespace ssh = libs::ssh;

// Closes the multipart body that `writer` wrote into `*body` and posts it
// to the base address plus `path`.
Result<Response> postMultipart(const ClientOptions& options, std::string_view path,
                               wire::MultipartWriter& writer, std::string* body) {
  // The writer writes into *body, so the closing boundary must be added before the body is moved
  // into the request.
  writer.Close();
  HTTPRequest request;
  request.Method = "POST";
  request.URL = options.BaseURL + std::string(path);
  // The boundary in the header must be the writer's own, since the writer used it to frame the
  // parts.
  request.Headers = {
      fmt::format("Content-Type: multipart/mixed; boundary=\"{}\"", writer.Boundary())};
  // The caller's string is moved out here and is not read again afterwards.
  request.Body = std::move(*body);
  request.Timeout = options.PostTimeout;
  request.MaxBody = options.MaxBody;
  // Any HTTP status comes back as a successful Response; only transport failures, timeouts and
  // oversized bodies are errors.
  return Send(request);
}

}  // namespace

std::string ServerBaseURL(const char* server) {
  // Both null and "" fall back to the default. Any other value is used as it is, and paths are
  // appended to it directly.
  return server != nullptr && *server != '\0' ? server : kDefaultServer;
}

std::chrono::milliseconds CalendarWaitTimeout(const char* shortened) {
  if (shortened == nullptr) return kCalendarWaitTimeout;
  std::string_view text = shortened;
  int64_t ms = 0;
  // from_chars rejects leading spaces and "+". It parses "-5" as a number, which the range check
  // then rejects. "5s" stops before the "s", so end does not reach the end of the text. A number
  // too large for int64 gives result_out_of_range. In every one of these cases the default is
  // returned.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
  if (error != std::errc() || end != text.data() + text.size() || ms < 1 ||
      ms > kCalendarWaitTimeout.count()) {
    return kCalendarWaitTimeout;
  }
  return std::chrono::milliseconds{ms};
}

VintuServerClient NewVintuServerClient(const ClientOptions& options) {
  VintuServerClient client;
  // Every POST carries one fresh nonce (a version-7 UUID, which tells the
  // server its age), in its JSON part and in each signing-fields part.
  client.Register = [options](const std::string& email, const std::string& pub_key,
                              const ssh::Signer& key) -> Result<Response> {
    requests::RegisterRequest record;
    record.JSON = {email, pub_key, NewUuidV7()};
    // The JSON and the signing fields carry the same nonce, so the nonce the server reads is the
    // one that was signed.
    record.SigningFields.Nonce = record.JSON.Nonce;
    std::string body;
    auto writer = requests::CreateMultipartRequest(record, &body, key);
    if (!writer) return std::unexpected(writer.error());
    return postMultipart(options, "/register", *writer, &body);
  };
  client.Update = [options](const std::string& current_email, const std::string& new_email,
                            const ssh::Signer& key) -> Result<Response> {
    requests::UpdateRequest record;
    record.JSON = {current_email, new_email, NewUuidV7()};
    record.SigningFields.Nonce = record.JSON.Nonce;
    std::string body;
    auto writer = requests::CreateMultipartRequest(record, &body, key);
    if (!writer) return std::unexpected(writer.error());
    return postMultipart(options, "/update", *writer, &body);
  };
  client.UpdateKey = [options](const std::string& email, const ssh::Signer& key,
                               const ssh::Signer& new_key) -> Result<Response> {
    requests::ChangeKeyRequest record;
    // The new key goes into the JSON as the standard base64 of its public key blob.
    record.JSON = {email, ssh::Base64Encode(new_key.PublicKey.Blob), NewUuidV7()};
    record.SigningFields.Nonce = record.JSON.Nonce;
    std::string body;
    // This variant is given both signers; the tests expect one signing-fields part for each key.
    auto writer = requests::CreateMultipartRequestWithNewKey(record, &body, key, new_key);
    if (!writer) return std::unexpected(writer.error());
    return postMultipart(options, "/change_key", *writer, &body);
  };
  client.CalendarWait = [options](const ssh::Signer& key) -> Result<Response> {
    auto query = requests::GeneratedAuthedGETParams(key);
    if (!query) return std::unexpected(query.error());
    HTTPRequest request;
    request.Method = "GET";
    // The signed query follows "?" on the path. There is no body, and the long WaitTimeout applies
    // instead of PostTimeout.
    request.URL = fmt::format("{}/calendar_wait?{}", options.BaseURL, *query);
    request.Timeout = options.WaitTimeout;
    request.MaxBody = options.MaxBody;
    return Send(request);
  };
  return client;
}

ClientOptions StandardOptions(const char* server, const char* shortened_wait) {
  // PostTimeout and MaxBody keep the ClientOptions defaults: 30 s and 4 << 20 = 4194304 bytes.
  ClientOptions options;
  options.BaseURL = ServerBaseURL(server);
  options.WaitTimeout = CalendarWaitTimeout(shortened_wait);
  return options;
}

}  // namespace vintu::clients
