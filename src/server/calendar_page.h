// The calendar page, a small HTML document shown in the user's browser: its
// signed address is the account's capability to see which calendar the
// server uses and to upload a new one, until the address expires.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

namespace vintu::server {

// Where an account's calendar comes from.
enum class CalendarSource { kNone, kUploaded, kOperatorFile };

struct CalendarPageView {
  std::string Email;          // the connected account
  std::string UploadTarget;   // the page's own address, which the form posts to
  CalendarSource Source = CalendarSource::kNone;
  std::time_t UploadedAt = 0;        // kUploaded: when
  std::string OperatorFileName;      // the operator's file name for this account's key
  std::time_t ExpiresAt = 0;         // when the page's address stops working
  size_t MaxUploadBytes = 0;
  std::string Notice;  // a line shown above the rest ("Calendar saved: 3 events."), or ""
};

// The page for `view`: the account, where its calendar comes from, and a
// form to upload an iCalendar file. Every value is escaped.
std::string RenderCalendarPage(const CalendarPageView& view);

// A page explaining a refused request, titled with `status`.
std::string RenderErrorPage(int status, std::string_view message);

// `text` with &, <, >, " and ' escaped for HTML text and attribute values.
std::string EscapeHtml(std::string_view text);

}  // namespace vintu::server
