// The server's endpoints, apart from HTTP: each takes what the request
// carries and returns the status and body to answer with.
//   POST /register    201; 400 malformed; 401 signature refused; 409 e-mail or key taken, nonce reused
//   POST /update      200; 400; 401 unknown key, signature refused, current e-mail not the account's; 409
//   POST /change_key  200; 400; 401 unknown (or replaced) key, either signature refused; 409 new key taken
//   GET  /calendar    200 HTML page; 400; 401 (the nonce is checked, not used up)
//   GET  /calendar_wait  200 JSON events of today; 400; 401; 409 nonce reused
// Any storage or calendar failure: 500, logged. Signatures are checked only
// through CheckSignature (server/signature_check.h).
// The single-use nonce is the signed one: the "nonce" of the JSON part of a
// registration or an e-mail change, or of the signed query of a calendar
// wait; it is required (400 without it). The nonce of a body's signing-fields
// part is not signed and is ignored. A key change carries no signed nonce: a
// replay of it is refused because its old key is no longer registered (401).
// A refused request writes nothing: no account and no nonce.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "requests/requests.h"
#include "server/storage/storage.h"

namespace vintu::server {

struct Reply {
  int Status = 200;
  std::string ContentType = "text/plain; charset=utf-8";
  std::string Body;
};

struct EndpointContext {
  storage::Storage* Storage = nullptr;
  std::string CalendarDir;
};

// The status for a failed operation: kMalformed 400, NoRows 401, kTaken and
// kNonceUsed 409, anything else 500.
int StatusFor(const Error& err);

// `content_type` is the request's Content-Type header; `body` its whole body.
Reply HandleRegister(const EndpointContext& ctx, std::string_view content_type, std::string_view body);
Reply HandleUpdate(const EndpointContext& ctx, std::string_view content_type, std::string_view body);
Reply HandleChangeKey(const EndpointContext& ctx, std::string_view content_type, std::string_view body);

// `query` is the request's signed query (ParseSignedQuery), or the error of
// reading it.
Reply HandleCalendarPage(const EndpointContext& ctx, const Result<requests::SigningFields>& query);
// Today is the local day (TZ) at `now`.
Reply HandleCalendarWait(const EndpointContext& ctx, const Result<requests::SigningFields>& query,
                         std::time_t now);

}  // namespace vintu::server
