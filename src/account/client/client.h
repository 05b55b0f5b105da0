// The account server client: the three signed POST requests (register,
// update e-mail, change key) and the signed calendar wait, each returning the
// server's answer unread. Callers get the client as a record of functions so
// that tests can put their own in its place.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "signing/ssh/signer.h"
#include "types/error.h"

namespace vintu::clients {

// The server's reply: any status counts as a successful call.
struct Response {
  long Status = 0;
  std::vector<std::pair<std::string, std::string>> Headers;  // of the final response, in order
  std::string Body;  // whole, decoded from any content encoding
};

struct VintuServerClient {
  // POST /register: email, public key (standard base64 of its blob), signer.
  std::function<Result<Response>(const std::string& email, const std::string& pub_key,
                                 const libs::ssh::Signer& key)>
      Register;
  // POST /update: current and new e-mail address, signer.
  std::function<Result<Response>(const std::string& current_email, const std::string& new_email,
                                 const libs::ssh::Signer& key)>
      Update;
  // POST /change_key: e-mail, signer of the registered key, signer of the new key.
  std::function<Result<Response>(const std::string& email, const libs::ssh::Signer& key,
                                 const libs::ssh::Signer& new_key)>
      UpdateKey;
  // GET /calendar_wait with a signed query.
  std::function<Result<Response>(const libs::ssh::Signer& key)> CalendarWait;
};

inline constexpr char kDefaultServer[] = "https://localhost:8443";

// `server` (the value of $VINTU_SERVER, or null) when set and not empty, else
// kDefaultServer. The request paths are appended to it.
std::string ServerBaseURL(const char* server);

inline constexpr std::chrono::milliseconds kCalendarWaitTimeout{300000};

// How long the calendar wait may take: kCalendarWaitTimeout, or the whole
// number of milliseconds in `shortened` (the value of
// $VINTU_TEST_CALENDAR_TIMEOUT_MS, or null) when that is from 1 to
// kCalendarWaitTimeout. The variable is a hook for tests of a server that
// never answers; it can only shorten the wait, and any other value is
// ignored.
std::chrono::milliseconds CalendarWaitTimeout(const char* shortened);

struct ClientOptions {
  std::string BaseURL;
  std::chrono::milliseconds PostTimeout{30000};
  std::chrono::milliseconds WaitTimeout = kCalendarWaitTimeout;
  std::size_t MaxBody = 4 << 20;  // a longer body fails the call
};

// The client on HTTPS (no other scheme, also after a redirect), with
// certificates checked against the system's trust store, or the file named
// by $SSL_CERT_FILE (else $CURL_CA_BUNDLE) and the directory named by
// $SSL_CERT_DIR when set; proxies from the usual environment variables;
// redirects followed. Each call builds its own request; a POST body is built
// whole, signed, before anything is sent. Errors: building the body or
// query (nothing sent); "<METHOD> \"<url>\": <reason>" for network and TLS
// failures and timeouts (the timeout bounds the whole exchange), the reason
// ending in a hint naming SSL_CERT_FILE and VINTU_SERVER for an untrusted
// certificate, and VINTU_SERVER for a refused connection; "<METHOD>
// \"<url>\": response body exceeds N bytes".
VintuServerClient NewVintuServerClient(const ClientOptions& options);
// The standard options: the server of ServerBaseURL(`server`), the calendar
// wait of CalendarWaitTimeout(`shortened_wait`), 30 s for the POST requests.
// The companion program's entry passes $VINTU_SERVER and
// $VINTU_TEST_CALENDAR_TIMEOUT_MS (null when unset).
ClientOptions StandardOptions(const char* server, const char* shortened_wait);

}  // namespace vintu::clients
