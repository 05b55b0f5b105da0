/*
 * Answers each endpoint as a plain function of the request's content type and body, or of its
 * parsed signed query, and the time, returning a Reply. A POST handler checks the request's shape
 * first (multipart parts, JSON decoding, e-mail, nonce freshness, key bytes), then Authenticate
 * finds the account by fingerprint and verifies the signature through CheckSignature, and only
 * then does one storage call record the nonce and signature digests with the change. Failure maps
 * error codes through StatusFor and logs only the 500s. The calendar page and upload wrap refusals
 * as HTML with AsPage or Page and check their address against PageLifetime without spending it,
 * whereas a calendar wait spends its nonce through Consume before it reads the calendar.
 */
#include "server/endpoints.h"

#include <expected>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "signing/ssh/base64.h"
#include "signing/ssh/public_key.h"
#include "signing/requests/get_params.h"
#include "signing/requests/json_decoding.h"
#include "server/calendar/calendar_file.h"
#include "server/calendar/ics_events.h"
#include "server/calendar/wire_events.h"
#include "server/calendar_page.h"
#include "server/form_data.h"
#include "server/request_log.h"
#include "server/request_parts.h"
#include "server/signature_check.h"
#include "types/uuid.h"
#include "wire/calendar_events.h"
#include "wire/multipart.h"

namespace vintu::server {
namespace {

namespace ssh = libs::ssh;

// Every plain-text 401 uses this one body, so an unknown fingerprint, a failed signature and a
// mismatched e-mail all read alike.
constexpr char kUnauthorized[] = "unauthorized";

Reply Text(int status, std::string body) {
  return Reply{status, "text/plain; charset=utf-8", std::move(body)};
}

Reply Unauthorized() { return Text(401, fmt::format("{}\n", kUnauthorized)); }

// The answer to a failed step; server faults are logged, not shown.
Reply Failure(const Error& err, std::string_view what) {
  // A 400 echoes the error's text because it describes the client's own input; a 401, including
  // kNoRows from an account lookup, drops the text and gives the shared refusal.
  int status = StatusFor(err);
  switch (status) {
    case 400: return Text(400, fmt::format("malformed request: {}\n", err.text));
    case 401: return Unauthorized();
    case 409: return Text(409, fmt::format("{}\n", err.text));
    // Storage faults and any other code are logged under `what`, and their text never reaches the
    // client.
    default:
      LogServerError(what, err);
      return Text(500, "internal error\n");
  }
}

// Turns a plain-text refusal into the HTML error page for the browser endpoints while keeping its
// status; replies below 400 pass through untouched. Example: 401 with body "unauthorized\n"
// becomes a page containing <p>unauthorized</p>.
Reply AsPage(Reply reply) {
  if (reply.Status >= 400) {
    std::string message = reply.Body;
    while (!message.empty() && message.back() == '\n') message.pop_back();
    reply.Body = RenderErrorPage(reply.Status, message);
    reply.ContentType = "text/html; charset=utf-8";
  }
  return reply;
}

Reply Page(int status, std::string html) {
  return Reply{status, "text/html; charset=utf-8", std::move(html)};
}

// True only when every byte lies from '!' to '~': space, control bytes and any byte of 128 or more
// fail. An empty string passes, so the caller checks emptiness on its own.
bool IsPrintableAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

// The account registered with `signing`'s fingerprint, when its signature of
// `signed_bytes` verifies under the account's key.
std::expected<storage::Account, Reply> Authenticate(const EndpointContext& ctx,
                                                    std::string_view signed_bytes,
                                                    const requests::SigningFields& signing) {
  // A registered fingerprint is printable ASCII; nothing else is looked up.
  if (signing.Fingerprint.empty() || !IsPrintableAscii(signing.Fingerprint)) {
    return std::unexpected(Unauthorized());
  }
  // A lookup error goes through Failure: kNoRows for an unregistered fingerprint becomes the
  // shared 401, and any other storage error a logged 500.
  auto account = ctx.Storage->FindByFingerprint(signing.Fingerprint);
  if (!account) return std::unexpected(Failure(account.error(), "Could not look up an account."));
  // A stored key that does not decode is the server's own data fault, so it is reported as kOther,
  // a logged 500, rather than as a refused signature.
  auto blob = ssh::Base64Decode(account->PublicKey);
  if (!blob) {
    return std::unexpected(Failure(Error{ErrorCode::kOther, "stored public key is not base64"},
                                   "Could not read a registered key."));
  }
  // The signature is checked last and over exactly `signed_bytes`, so callers must pass the bytes
  // the client signed: the raw JSON part, or SignedQueryBytes for a query.
  if (!CheckSignature(*blob, signed_bytes, signing)) return std::unexpected(Unauthorized());
  return *account;
}

// The decoded parts of a body that must have exactly `count` of them.
Result<std::vector<std::string_view>> Parts(std::string_view content_type, std::string_view body,
                                            size_t count) {
  // ParseMultipart takes `count` as a limit and itself refuses a body with more parts; a body with
  // fewer comes back short, and the size check turns that into "the body needs N parts".
  auto parts = wire::ParseMultipart(content_type, body, count);
  if (!parts) return std::unexpected(parts.error());
  if (parts->size() != count) {
    return std::unexpected(
        Error{ErrorCode::kMalformed, fmt::format("the body needs {} parts", count)});
  }
  return parts;
}

// An empty decoded key is refused like undecodable text, so register and change-key never store a
// key with no bytes.
Result<std::string> PublicKeyBlob(std::string_view base64) {
  auto blob = ssh::Base64Decode(base64);
  if (!blob || blob->empty()) {
    return std::unexpected(Error{ErrorCode::kMalformed, "invalid public key"});
  }
  return blob;
}

// Compares the EmailKey forms, so addresses that differ only in letter case count as the same; the
// tests send an upper-case local part for a lower-case account.
bool SameEmail(std::string_view a, std::string_view b) {
  return storage::EmailKey(a) == storage::EmailKey(b);
}

// The account whose calendar page `query` addresses, while the address works.
std::expected<storage::Account, Reply> PageAccount(const EndpointContext& ctx,
                                                   const Result<requests::SigningFields>& query,
                                                   std::time_t now) {
  // A query that could not be read becomes its error's page, usually a 400, since this path serves
  // a browser.
  if (!query) return std::unexpected(AsPage(Failure(query.error(), "")));
  // The nonce's age is judged against PageLifetime, not the replay window. A malformed nonce stays
  // a 400; any other nonce refusal gets the fixed expired page, which names no account.
  if (auto ok = CheckNonce(query->Nonce, now, ctx.PageLifetime); !ok) {
    if (ok.error().code == ErrorCode::kMalformed) return std::unexpected(AsPage(Failure(ok.error(), "")));
    return std::unexpected(Page(401, RenderErrorPage(401, "This calendar address has expired. Run "
                                                          "vintu autoscheduler for a new one.")));
  }
  // Only the nonce and fingerprint are signed, and nothing is consumed, so the same address can be
  // reloaded until it expires.
  auto account =
      Authenticate(ctx, requests::SignedQueryBytes(query->Nonce, query->Fingerprint), *query);
  if (!account) return std::unexpected(AsPage(account.error()));
  return account;
}

// The page of `account` at `query`, with `notice` above it.
Reply CalendarPage(const EndpointContext& ctx, const storage::Account& account,
                   const requests::SigningFields& query, std::string notice) {
  // Rebuilds the page's own address from all four signing fields, so the form posts back to the
  // same capability address and the upload is checked like the page.
  CalendarPageView view;
  view.Email = account.Email;
  // Each field is query-escaped here and the whole address HTML-escaped by the renderer, so the
  // separators end up as &amp; in the action attribute.
  view.UploadTarget = fmt::format("/calendar?fingerprint={}&nonce={}&signature={}&signatureType={}",
                                  requests::QueryEscape(query.Fingerprint),
                                  requests::QueryEscape(query.Nonce),
                                  requests::QueryEscape(query.Signature),
                                  requests::QueryEscape(query.SignatureType));
  view.MaxUploadBytes = ctx.MaxCalendarBytes;
  view.Notice = std::move(notice);
  // ExpiresAt is the time inside the version-7 nonce plus PageLifetime; a nonce made 60 s before
  // now with the default 3600 s expires 3540 s from now. A nonce whose time cannot be read leaves
  // ExpiresAt at 0.
  if (auto made = UuidV7Time(query.Nonce)) {
    view.ExpiresAt = std::chrono::duration_cast<std::chrono::seconds>(
                         made->time_since_epoch() + ctx.PageLifetime)
                         .count();
  }
  // A stored upload takes precedence over the operator's file, the same order CalendarText uses
  // for a calendar wait.
  auto stored = ctx.Storage->LoadCalendar(account.Id);
  if (!stored) return AsPage(Failure(stored.error(), "Could not read a calendar."));
  // The operator's file name is filled whenever one can be derived from the fingerprint, whatever
  // the source turns out to be.
  if (auto name = calendar::CalendarFileName(account.Fingerprint)) view.OperatorFileName = *name;
  if (*stored) {
    view.Source = CalendarSource::kUploaded;
    view.UploadedAt = (*stored)->UploadedAt;
  } else {
    // A missing or unreadable operator file leaves Source at kNone; a read error is not shown on
    // the page.
    auto file = calendar::ReadCalendarFile(ctx.CalendarDir, account.Fingerprint);
    if (file && *file) view.Source = CalendarSource::kOperatorFile;
  }
  return Page(200, RenderCalendarPage(view));
}

// The iCalendar text of `account`'s calendar: its upload, else the
// operator's file; nothing when it has neither.
Result<std::optional<std::string>> CalendarText(const EndpointContext& ctx,
                                                const storage::Account& account) {
  // An upload wins even when an operator file also exists; storage errors are passed up unchanged,
  // and an empty optional from ReadCalendarFile means the account has neither source.
  auto stored = ctx.Storage->LoadCalendar(account.Id);
  if (!stored) return std::unexpected(stored.error());
  if (*stored) return std::move((*stored)->Ics);
  return calendar::ReadCalendarFile(ctx.CalendarDir, account.Fingerprint);
}

}  // namespace

// Codes not listed, such as kOther, become 500, which Failure logs.
int StatusFor(const Error& err) {
  switch (err.code) {
    case ErrorCode::kMalformed: return 400;
    case ErrorCode::kNoRows: return 401;
    case ErrorCode::kTaken:
    case ErrorCode::kNonceUsed: return 409;
    default: return 500;
  }
}

// Every check that needs no stored key runs before the signature check, so malformed input is a
// 400 even when its signature is bad. The signature is verified under the key the request itself
// carries, since no account exists yet.
Reply HandleRegister(const EndpointContext& ctx, std::string_view content_type,
                     std::string_view body, std::time_t now) {
  auto parts = Parts(content_type, body, 2);
  if (!parts) return Failure(parts.error(), "");
  auto request = requests::DecodeRegisterRequestJSON((*parts)[0]);
  if (!request) return Failure(request.error(), "");
  auto signing = requests::DecodeSigningFields((*parts)[1]);
  if (!signing) return Failure(signing.error(), "");
  if (auto ok = CheckEmail(request->Email); !ok) return Failure(ok.error(), "");
  // Freshness is judged against ReplayWindow here; a nonce already spent is refused by Register as
  // kNonceUsed, a 409.
  if (auto ok = CheckNonce(request->Nonce, now, ctx.ReplayWindow); !ok) return Failure(ok.error(), "");
  auto blob = PublicKeyBlob(request->PublicKey);
  if (!blob) return Failure(blob.error(), "");

  // The signed bytes are the raw JSON part, so changing any byte of it, the nonce included, fails
  // the check.
  if (!CheckSignature(*blob, (*parts)[0], *signing)) return Unauthorized();
  // The fingerprint is derived from the decoded blob and the key stored as Base64Encode gives it,
  // not as the client wrote it.
  storage::Account account{request->Email, ssh::Fingerprint(*blob), ssh::Base64Encode(*blob)};
  auto stored = ctx.Storage->Register(account, {request->Nonce, {SignatureDigest(*signing)}});
  if (!stored) return Failure(stored.error(), "Could not register an account.");
  return Text(201, "registered\n");
}

Reply HandleUpdate(const EndpointContext& ctx, std::string_view content_type,
                   std::string_view body, std::time_t now) {
  auto parts = Parts(content_type, body, 2);
  if (!parts) return Failure(parts.error(), "");
  auto request = requests::DecodeUpdateRequestJSON((*parts)[0]);
  if (!request) return Failure(request.error(), "");
  auto signing = requests::DecodeSigningFields((*parts)[1]);
  if (!signing) return Failure(signing.error(), "");
  if (auto ok = CheckEmail(request->NewEmail); !ok) return Failure(ok.error(), "");
  if (auto ok = CheckNonce(request->Nonce, now, ctx.ReplayWindow); !ok) return Failure(ok.error(), "");

  // The account is the one whose key signed the request, found by the signing part's fingerprint,
  // never the one the JSON names.
  auto account = Authenticate(ctx, (*parts)[0], *signing);
  if (!account) return account.error();
  // The current e-mail must be the account's own, compared through EmailKey; a mismatch is a 401,
  // so one key cannot change another account's address.
  if (!SameEmail(account->Email, request->CurrentEmail)) return Unauthorized();
  auto changed = ctx.Storage->ChangeEmail(account->Fingerprint, request->CurrentEmail,
                                          request->NewEmail,
                                          {request->Nonce, {SignatureDigest(*signing)}});
  if (!changed) return Failure(changed.error(), "Could not change an e-mail address.");
  return Text(200, "e-mail changed\n");
}

// Needs three parts: the JSON request, the signing fields of the registered key and those of the
// new key, both signing the same JSON part.
Reply HandleChangeKey(const EndpointContext& ctx, std::string_view content_type,
                      std::string_view body, std::time_t now) {
  auto parts = Parts(content_type, body, 3);
  if (!parts) return Failure(parts.error(), "");
  auto request = requests::DecodeChangeKeyRequestJSON((*parts)[0]);
  if (!request) return Failure(request.error(), "");
  auto signing = requests::DecodeSigningFields((*parts)[1]);
  if (!signing) return Failure(signing.error(), "");
  auto new_signing = requests::DecodeSigningFields((*parts)[2]);
  if (!new_signing) return Failure(new_signing.error(), "");
  auto new_blob = PublicKeyBlob(request->NewPublicKey);
  if (!new_blob) return Failure(new_blob.error(), "");
  if (auto ok = CheckNonce(request->Nonce, now, ctx.ReplayWindow); !ok) return Failure(ok.error(), "");

  auto account = Authenticate(ctx, (*parts)[0], *signing);
  if (!account) return account.error();
  // The holder of the new key agrees to the same request.
  if (!CheckSignature(*new_blob, (*parts)[0], *new_signing)) return Unauthorized();
  if (!SameEmail(account->Email, request->Email)) return Unauthorized();
  // Both signature digests are recorded as spent with the nonce, in the same storage call as the
  // key change.
  auto changed = ctx.Storage->ChangeKey(
      account->Fingerprint, request->Email, ssh::Fingerprint(*new_blob), ssh::Base64Encode(*new_blob),
      {request->Nonce, {SignatureDigest(*signing), SignatureDigest(*new_signing)}});
  if (!changed) return Failure(changed.error(), "Could not change a key.");
  return Text(200, "key changed\n");
}

// Checks the address and renders; no spend is recorded, so viewing the page any number of times
// leaves the records as they were.
Reply HandleCalendarPage(const EndpointContext& ctx, const Result<requests::SigningFields>& query,
                         std::time_t now) {
  auto account = PageAccount(ctx, query, now);
  if (!account) return account.error();
  return CalendarPage(ctx, *account, *query, "");
}

Reply HandleCalendarUpload(const EndpointContext& ctx, const Result<requests::SigningFields>& query,
                           std::string_view content_type, std::string_view body, std::time_t now) {
  // The upload passes the same capability check as the page, so an expired or altered address
  // cannot upload.
  auto account = PageAccount(ctx, query, now);
  if (!account) return account.error();
  // Only the form field named "calendar" is read; a body without it fails with a 400 page from
  // FormField's error.
  auto ics = FormField(content_type, body, "calendar");
  if (!ics) return AsPage(Failure(ics.error(), ""));
  // The limit applies to the field's content and is shown in whole KiB: the default 1048576 bytes
  // reads as 1024 KiB.
  if (ics->size() > ctx.MaxCalendarBytes) {
    return Page(413, RenderErrorPage(413, fmt::format("The calendar file is larger than {} KiB.",
                                                      ctx.MaxCalendarBytes / 1024)));
  }
  // CountEvents both rejects text that is not iCalendar and gives the count for the notice;
  // nothing is saved when it fails.
  auto events = calendar::CountEvents(*ics);
  if (!events) {
    return Page(400, RenderErrorPage(400, "The file is not an iCalendar (.ics) file; nothing was "
                                          "saved."));
  }
  // The calendar is keyed by account Id, not by e-mail or key, so it stays with the account
  // through address and key changes.
  auto saved = ctx.Storage->SaveCalendar(account->Id, *ics, now);
  if (!saved) return AsPage(Failure(saved.error(), "Could not save a calendar."));
  // The notice pluralises the count: 1 gives "1 event.", 3 gives "3 events.".
  return CalendarPage(ctx, *account, *query,
                      fmt::format("Calendar saved: {} event{}.", *events, *events == 1 ? "" : "s"));
}

// Unlike the page, a wait judges its nonce against ReplayWindow and spends it, so a replayed wait
// is a 409 and a page's nonce can be waited on only once.
Reply HandleCalendarWait(const EndpointContext& ctx, const Result<requests::SigningFields>& query,
                         std::time_t now) {
  if (!query) return Failure(query.error(), "");
  if (auto ok = CheckNonce(query->Nonce, now, ctx.ReplayWindow); !ok) return Failure(ok.error(), "");
  auto account =
      Authenticate(ctx, requests::SignedQueryBytes(query->Nonce, query->Fingerprint), *query);
  if (!account) return account.error();
  // The nonce and signature digest are consumed before the calendar is read.
  auto consumed = ctx.Storage->Consume({query->Nonce, {SignatureDigest(*query)}});
  if (!consumed) return Failure(consumed.error(), "Could not record a nonce.");
  auto ics = CalendarText(ctx, *account);
  // A broken calendar is the operator's fault, not the request's.
  if (!ics) return Failure(Error{ErrorCode::kOther, ics.error().text}, "Could not read a calendar.");
  std::vector<calendar::CalendarEvent> events;
  if (*ics) {
    // Only events on the local day (TZ) that contains `now` are returned; with no calendar at all
    // the list stays empty and renders as "[]".
    auto on_day = calendar::EventsOnDay(**ics, calendar::LocalDayAt(now));
    if (!on_day) {
      return Failure(Error{ErrorCode::kOther, on_day.error().text}, "Could not read a calendar.");
    }
    events = std::move(*on_day);
  }
  return Reply{200, "application/json", wire::RenderEventsJson(calendar::ToWireEvents(events))};
}

// The cutoff is now minus the replay window and kClockSkew; with the default 86400 s window,
// records spent more than 86400 s plus the skew ago are forgotten.
Result<> ForgetExpiredRecords(const EndpointContext& ctx, std::time_t now) {
  return ctx.Storage->ForgetSpentBefore(now - ctx.ReplayWindow.count() - kClockSkew.count());
}

}  // namespace vintu::server
