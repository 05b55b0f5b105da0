/*
 * Sends one HTTPS request through a libcurl easy handle and keeps the whole response in memory.
 * Send builds the header list and configures the handle. It then passes one Received record to
 * onBody and onHeader, which libcurl calls during curl_easy_perform to collect the body, capped at
 * MaxBody, and the headers of the latest response. After the transfer, an oversized body is
 * reported ahead of curl's own error code, and other failures get a hint from failureHint. The
 * unique_ptr deleters free the handle and the header list on every return path.
 */
#include "account/client/http.h"

#include <cstdlib>
#include <memory>

#include <curl/curl.h>

#include <fmt/format.h>

namespace vintu::clients {
namespace {

// These deleters let unique_ptr release libcurl objects on each early return in Send.
struct CurlCleanup {
  void operator()(CURL* p) const { curl_easy_cleanup(p); }
};
struct SlistFree {
  void operator()(curl_slist* p) const { curl_slist_free_all(p); }
};
using CurlHandle = std::unique_ptr<CURL, CurlCleanup>;
using SlistHandle = std::unique_ptr<curl_slist, SlistFree>;

// What the callbacks fill while the response arrives.
struct Received {
  Response response;
  // This is copied from request.MaxBody and is the limit on the total body bytes kept.
  std::size_t max_body = 0;
  // onBody sets this when it refuses data, so Send can tell its own abort from other curl
  // failures.
  bool too_long = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<Received*>(user);
  size_t n = size * count;
  // The check runs before appending, so the body never grows past max_body, while a body of
  // exactly max_body bytes is accepted; with a limit of 10, 8 bytes stored and a chunk of 3, the
  // total 11 is over the limit and nothing is appended.
  if (r->response.Body.size() + n > r->max_body) {
    r->too_long = true;
    return 0;  // aborts the transfer
  }
  r->response.Body.append(data, n);
  return n;
}

// One header line; a status line starts a new response (after a redirect or
// an interim answer), whose headers replace the earlier ones.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<Received*>(user);
  size_t n = size * count;
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    r->response.Headers.clear();
  } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
      value.remove_prefix(1);
    r->response.Headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  // Returning fewer bytes than given would make libcurl abort the transfer.
  return n;
}

// A variable that is set but empty counts as unset, so an empty SSL_CERT_FILE falls through to
// CURL_CA_BUNDLE.
const char* envOrNull(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// What a user can do about a failed exchange, appended to curl's reason: a
// certificate that is not trusted, or a server that is not there.
std::string failureHint(CURLcode code) {
  switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
      return " (the server's certificate is not trusted: set SSL_CERT_FILE to "
             "the certificate "
             "of the authority that signed it, or VINTU_SERVER to another "
             "server)";
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
      return " (no account server answers there; VINTU_SERVER chooses the "
             "server)";
    default:
      return "";
  }
}

}  // namespace

Result<Response> Send(const HTTPRequest& request) {
  // As a function-local static, curl_global_init runs once, on the first call; if it failed, every
  // later call reports "cannot start the HTTP client" without trying again.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  // Every error is prefixed with the method and the quoted URL, as in: GET "<url>": reason.
  auto failed = [&](std::string_view reason) {
    return Fail(fmt::format("{} \"{}\": {}", request.Method, request.URL, reason));
  };
  CurlHandle curl(initialised ? curl_easy_init() : nullptr);
  if (!curl) return failed("cannot start the HTTP client");

  SlistHandle headers;
  for (const std::string& h : request.Headers) {
    curl_slist* grown = curl_slist_append(headers.get(), h.c_str());
    if (grown == nullptr) return failed("out of memory");
    // The list head returned by curl_slist_append can be the same pointer already held, so release
    // comes first; reset alone would free the list still in use. On a failed append the old list
    // stays owned and is freed on return.
    headers.release();
    headers.reset(grown);
  }
  // No "Expect: 100-continue" round trip before the body.
  curl_slist* grown = curl_slist_append(headers.get(), "Expect:");
  if (grown == nullptr) return failed("out of memory");
  headers.release();
  headers.reset(grown);

  Received received;
  received.max_body = request.MaxBody;
  // libcurl writes into this buffer during perform. Starting it empty lets the failure path tell
  // whether curl left a detailed message.
  char error_text[CURL_ERROR_SIZE] = "";
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.URL.c_str());
  // Only https is allowed for the request and for every redirect, so any other scheme fails with a
  // curl error.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  // Up to 10 redirects are followed; onHeader clears the headers at each status line, so only the
  // final response's headers remain.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  // This keeps libcurl from using signals, for example for name-lookup timeouts.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // The timeout covers the whole transfer, redirects included.
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.Timeout.count()));
  // An empty string accepts every encoding libcurl supports and decodes it, so MaxBody counts
  // decoded bytes.
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // SSL_CERT_FILE takes precedence over CURL_CA_BUNDLE; with neither set, libcurl's own default CA
  // store applies.
  const char* ca_file = envOrNull("SSL_CERT_FILE");
  if (ca_file == nullptr) ca_file = envOrNull("CURL_CA_BUNDLE");
  if (ca_file != nullptr) curl_easy_setopt(c, CURLOPT_CAINFO, ca_file);
  if (const char* ca_dir = envOrNull("SSL_CERT_DIR")) curl_easy_setopt(c, CURLOPT_CAPATH, ca_dir);
  // The list stays owned by headers until Send returns, so it outlives curl_easy_perform.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &received);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &received);
  // Any method other than "POST" goes out as a GET.
  if (request.Method == "POST") {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // libcurl reads the body from request.Body without copying it; the explicit size lets the body
    // contain zero bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.Body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
  } else {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  }

  CURLcode code = curl_easy_perform(c);
  // Checked before the curl code, because the abort from onBody surfaces from curl as a write
  // error.
  if (received.too_long) {
    return failed(fmt::format("response body exceeds {} bytes", request.MaxBody));
  }
  if (code != CURLE_OK) {
    // curl's detailed text is preferred over the generic text for the code.
    std::string reason = *error_text != '\0' ? error_text : curl_easy_strerror(code);
    return failed(reason + failureHint(code));
  }
  // This is the status of the last response in any redirect chain.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &received.response.Status);
  return std::move(received.response);
}

}  // namespace vintu::clients
