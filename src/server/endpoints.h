// The server's endpoints, apart from HTTP: each takes what the request
// carries and the time, and returns the status and body to answer with.
//   POST /register    201; 400 malformed; 401 signature refused; 409 e-mail or key taken,
//                     nonce or signature spent, nonce expired
//   POST /update      200; 400; 401 unknown key, signature refused, current e-mail not the account's; 409
//   POST /change_key  200; 400; 401 unknown (or replaced) key, either signature refused; 409
//   GET  /calendar    200 HTML page; 400; 401 (the address's signature is checked, nothing spent)
//   POST /calendar    200 HTML page: the account's calendar replaced by the uploaded file;
//                     400 not a form with an iCalendar file; 401; 413 file too large
//   GET  /calendar_wait  200 JSON events of today; 400; 401; 409
// Any storage or calendar failure: 500, logged. Signatures are checked only
// through CheckSignature (server/signature_check.h).
// Every signed request but the calendar page is accepted once: its signed
// nonce (the "nonce" of the JSON part of a POST body, or of the signed query
// of a calendar wait) is a version-7 UUID no older than the replay window,
// and the nonce and the digests of the request's signatures are spent in the
// same transaction as the change. The nonces of signing-fields parts are not
// signed and are ignored. The calendar page's address is a capability: it
// may be used until PageLifetime after its nonce was made, and is never
// spent. A refused request writes nothing.
#pragma once

#include <chrono>
#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

#include "signing/requests/requests.h"
#include "server/storage/storage.h"

namespace vintu::server {

struct Reply {
  int Status = 200;
  std::string ContentType = "text/plain; charset=utf-8";
  std::string Body;
};

struct EndpointContext {
  storage::Storage* Storage = nullptr;
  std::string CalendarDir;  // the operator's calendar files
  // How old a signed nonce may be; spent records are kept this long (and
  // the clock skew allowance) before they are forgotten.
  std::chrono::seconds ReplayWindow{86400};
  // How long a calendar page address works after it was signed.
  std::chrono::seconds PageLifetime{3600};
  size_t MaxCalendarBytes = 1024 * 1024;  // the largest calendar file accepted
};

// The status for a failed operation: kMalformed 400, NoRows 401, kTaken and
// kNonceUsed 409, anything else 500.
int StatusFor(const Error& err);

// `content_type` is the request's Content-Type header; `body` its whole body;
// `now` the server's time.
Reply HandleRegister(const EndpointContext& ctx, std::string_view content_type, std::string_view body,
                     std::time_t now);
Reply HandleUpdate(const EndpointContext& ctx, std::string_view content_type, std::string_view body,
                   std::time_t now);
Reply HandleChangeKey(const EndpointContext& ctx, std::string_view content_type,
                      std::string_view body, std::time_t now);

// `query` is the request's signed query (ParseSignedQuery), or the error of
// reading it.
Reply HandleCalendarPage(const EndpointContext& ctx, const Result<requests::SigningFields>& query,
                         std::time_t now);
// The upload form of the page at `query`: a multipart/form-data body whose
// field "calendar" holds the iCalendar file.
Reply HandleCalendarUpload(const EndpointContext& ctx, const Result<requests::SigningFields>& query,
                           std::string_view content_type, std::string_view body, std::time_t now);
// Today is the local day (TZ) at `now`.
Reply HandleCalendarWait(const EndpointContext& ctx, const Result<requests::SigningFields>& query,
                         std::time_t now);

// Forgets the records of spent nonces and signatures that can no longer be
// replayed at `now`: those older than the replay window and the clock skew.
Result<> ForgetExpiredRecords(const EndpointContext& ctx, std::time_t now);

}  // namespace vintu::server
