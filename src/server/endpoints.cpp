#include "server/endpoints.h"

#include <unistd.h>

#include <expected>
#include <vector>

#include <fmt/format.h>

#include "libs/ssh/base64.h"
#include "libs/ssh/public_key.h"
#include "requests/get_params.h"
#include "requests/json_decoding.h"
#include "server/calendar/calendar_file.h"
#include "server/calendar/events_json.h"
#include "server/calendar_page.h"
#include "server/multipart.h"
#include "server/request_log.h"
#include "server/request_parts.h"
#include "server/signature_check.h"

namespace vintu::server {
namespace {

namespace ssh = libs::ssh;

constexpr char kUnauthorized[] = "unauthorized";

Reply Text(int status, std::string body) {
  return Reply{status, "text/plain; charset=utf-8", std::move(body)};
}

// The answer to a failed step; server faults are logged, not shown.
Reply Failure(const Error& err, std::string_view what) {
  int status = StatusFor(err);
  switch (status) {
    case 400: return Text(400, fmt::format("malformed request: {}\n", err.text));
    case 401: return Text(401, fmt::format("{}\n", kUnauthorized));
    case 409: return Text(409, fmt::format("{}\n", err.text));
    default:
      LogServerError(what, err);
      return Text(500, "internal error\n");
  }
}

Reply AsPage(Reply reply) {
  if (reply.Status >= 400) {
    std::string message = reply.Body;
    while (!message.empty() && message.back() == '\n') message.pop_back();
    reply.Body = RenderErrorPage(reply.Status, message);
    reply.ContentType = "text/html; charset=utf-8";
  }
  return reply;
}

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
    return std::unexpected(Text(401, fmt::format("{}\n", kUnauthorized)));
  }
  auto account = ctx.Storage->FindByFingerprint(signing.Fingerprint);
  if (!account) return std::unexpected(Failure(account.error(), "Could not look up an account."));
  auto blob = ssh::Base64Decode(account->PublicKey);
  if (!blob) {
    return std::unexpected(Failure(Error{ErrorCode::kOther, "stored public key is not base64"},
                                   "Could not read a registered key."));
  }
  if (!CheckSignature(*blob, signed_bytes, signing)) {
    return std::unexpected(Text(401, fmt::format("{}\n", kUnauthorized)));
  }
  return *account;
}

// The decoded parts of a body that must have exactly `count` of them.
Result<std::vector<std::string_view>> Parts(std::string_view content_type, std::string_view body,
                                            size_t count) {
  auto parts = ParseMultipart(content_type, body, count);
  if (!parts) return std::unexpected(parts.error());
  if (parts->size() != count) {
    return std::unexpected(
        Error{ErrorCode::kMalformed, fmt::format("the body needs {} parts", count)});
  }
  return parts;
}

Result<std::string> PublicKeyBlob(std::string_view base64) {
  auto blob = ssh::Base64Decode(base64);
  if (!blob || blob->empty()) {
    return std::unexpected(Error{ErrorCode::kMalformed, "invalid public key"});
  }
  return blob;
}

}  // namespace

int StatusFor(const Error& err) {
  switch (err.code) {
    case ErrorCode::kMalformed: return 400;
    case ErrorCode::kNoRows: return 401;
    case ErrorCode::kTaken:
    case ErrorCode::kNonceUsed: return 409;
    default: return 500;
  }
}

Reply HandleRegister(const EndpointContext& ctx, std::string_view content_type,
                     std::string_view body) {
  auto parts = Parts(content_type, body, 2);
  if (!parts) return Failure(parts.error(), "");
  auto request = requests::DecodeRegisterRequestJSON((*parts)[0]);
  if (!request) return Failure(request.error(), "");
  auto signing = requests::DecodeSigningFields((*parts)[1]);
  if (!signing) return Failure(signing.error(), "");
  if (auto ok = CheckEmail(request->Email); !ok) return Failure(ok.error(), "");
  if (auto ok = CheckNonce(request->Nonce); !ok) return Failure(ok.error(), "");
  auto blob = PublicKeyBlob(request->PublicKey);
  if (!blob) return Failure(blob.error(), "");

  if (!CheckSignature(*blob, (*parts)[0], *signing)) {
    return Text(401, fmt::format("{}\n", kUnauthorized));
  }
  storage::Account account{request->Email, ssh::Fingerprint(*blob), ssh::Base64Encode(*blob)};
  auto stored = ctx.Storage->Register(account, request->Nonce);
  if (!stored) return Failure(stored.error(), "Could not register an account.");
  return Text(201, "registered\n");
}

Reply HandleUpdate(const EndpointContext& ctx, std::string_view content_type,
                   std::string_view body) {
  auto parts = Parts(content_type, body, 2);
  if (!parts) return Failure(parts.error(), "");
  auto request = requests::DecodeUpdateRequestJSON((*parts)[0]);
  if (!request) return Failure(request.error(), "");
  auto signing = requests::DecodeSigningFields((*parts)[1]);
  if (!signing) return Failure(signing.error(), "");
  if (auto ok = CheckEmail(request->NewEmail); !ok) return Failure(ok.error(), "");
  if (auto ok = CheckNonce(request->Nonce); !ok) return Failure(ok.error(), "");

  auto account = Authenticate(ctx, (*parts)[0], *signing);
  if (!account) return account.error();
  if (account->Email != request->CurrentEmail) return Text(401, fmt::format("{}\n", kUnauthorized));
  auto changed = ctx.Storage->ChangeEmail(account->Fingerprint, request->CurrentEmail,
                                          request->NewEmail, request->Nonce);
  if (!changed) return Failure(changed.error(), "Could not change an e-mail address.");
  return Text(200, "e-mail changed\n");
}

Reply HandleChangeKey(const EndpointContext& ctx, std::string_view content_type,
                      std::string_view body) {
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

  auto account = Authenticate(ctx, (*parts)[0], *signing);
  if (!account) return account.error();
  // The holder of the new key agrees to the same request.
  if (!CheckSignature(*new_blob, (*parts)[0], *new_signing)) {
    return Text(401, fmt::format("{}\n", kUnauthorized));
  }
  if (account->Email != request->Email) return Text(401, fmt::format("{}\n", kUnauthorized));
  auto changed = ctx.Storage->ChangeKey(account->Fingerprint, request->Email,
                                        ssh::Fingerprint(*new_blob), ssh::Base64Encode(*new_blob));
  if (!changed) return Failure(changed.error(), "Could not change a key.");
  return Text(200, "key changed\n");
}

Reply HandleCalendarPage(const EndpointContext& ctx, const Result<requests::SigningFields>& query) {
  if (!query) return AsPage(Failure(query.error(), ""));
  if (auto ok = CheckNonce(query->Nonce); !ok) return AsPage(Failure(ok.error(), ""));
  auto account =
      Authenticate(ctx, requests::SignedQueryBytes(query->Nonce, query->Fingerprint), *query);
  if (!account) return AsPage(account.error());
  auto path = calendar::CalendarPath(ctx.CalendarDir, account->Email);
  bool has_calendar = path && access(path->c_str(), R_OK) == 0;
  return Reply{200, "text/html; charset=utf-8", RenderCalendarPage(account->Email, has_calendar)};
}

Reply HandleCalendarWait(const EndpointContext& ctx, const Result<requests::SigningFields>& query,
                         std::time_t now) {
  if (!query) return Failure(query.error(), "");
  if (auto ok = CheckNonce(query->Nonce); !ok) return Failure(ok.error(), "");
  auto account =
      Authenticate(ctx, requests::SignedQueryBytes(query->Nonce, query->Fingerprint), *query);
  if (!account) return account.error();
  auto consumed = ctx.Storage->ConsumeNonce(query->Nonce);
  if (!consumed) return Failure(consumed.error(), "Could not record a nonce.");
  auto events =
      calendar::LoadEventsOnDay(ctx.CalendarDir, account->Email, calendar::LocalDayAt(now));
  if (!events) {
    // A broken calendar file is the operator's fault, not the request's.
    return Failure(Error{ErrorCode::kOther, events.error().text}, "Could not read a calendar.");
  }
  return Reply{200, "application/json", calendar::RenderEventsJson(*events)};
}

}  // namespace vintu::server
