/*
 * Renders the HTML of the calendar upload page and of its error page. Both fill the kPage template
 * through fmt named arguments, and every caller-supplied string passes through EscapeHtml first.
 * The upload page says where the account's calendar comes from, then shows the upload form and
 * when the page's link expires.
 */
#include "server/calendar_page.h"

#include <fmt/format.h>

namespace vintu::server {
namespace {

// {title} and {body} are fmt fields. The body is passed as an argument, so braces inside it are
// not read as fields.
constexpr char kPage[] = R"(<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><title>{title}</title></head>
<body>
<h1>{title}</h1>
{body}
</body>
</html>
)";

// "2026-12-16 09:30 UTC"
std::string UtcMinute(std::time_t t) {
  std::tm utc{};
  // gmtime_r makes the shown time the same whatever the server's zone.
  gmtime_r(&t, &utc);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02} UTC", utc.tm_year + 1900, utc.tm_mon + 1,
                     utc.tm_mday, utc.tm_hour, utc.tm_min);
}

std::string SourceParagraph(const CalendarPageView& view) {
  switch (view.Source) {
    case CalendarSource::kUploaded:
      return fmt::format(
          "<p>Your calendar is the file you uploaded on {}. Today's events are sent to vintu "
          "from it; you can close this page, or upload a newer file below.</p>",
          UtcMinute(view.UploadedAt));
    case CalendarSource::kOperatorFile:
      return fmt::format(
          "<p>Your calendar is provided by this server's operator, as the file <code>{}</code> "
          "in the server's calendar directory. A file you upload below takes its place.</p>",
          EscapeHtml(view.OperatorFileName));
    case CalendarSource::kNone:
      // kNone, and any value the switch does not name, get the paragraph below.
      break;
  }
  return "<p>No calendar is provided for this account yet: upload one below, as the iCalendar "
         "file (<code>.ics</code>) your calendar program exports. Until then vintu receives no "
         "events.</p>";
}

}  // namespace

// Replaces the five characters that could end text or a quoted attribute value, so "a<b" becomes
// "a&lt;b". All other bytes, UTF-8 included, pass through unchanged.
std::string EscapeHtml(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string RenderCalendarPage(const CalendarPageView& view) {
  std::string body = fmt::format("<p>Connected account: <strong>{}</strong></p>\n",
                                 EscapeHtml(view.Email));
  if (!view.Notice.empty()) body += fmt::format("<p><strong>{}</strong></p>\n", EscapeHtml(view.Notice));
  body += SourceParagraph(view);
  // UploadTarget is escaped because it sits inside an attribute. The KiB limit rounds down, so
  // 1048576 bytes shows as 1024.
  body += fmt::format(
      "\n<form method=\"post\" enctype=\"multipart/form-data\" action=\"{}\">\n"
      "<p><label>iCalendar file (at most {} KiB): <input type=\"file\" name=\"calendar\" "
      "accept=\".ics,text/calendar\" required></label></p>\n"
      "<p><button type=\"submit\">Upload</button></p>\n"
      "</form>\n"
      "<p>Whoever holds this page's address can upload your calendar until {}; do not share "
      "it.</p>",
      EscapeHtml(view.UploadTarget), view.MaxUploadBytes / 1024, UtcMinute(view.ExpiresAt));
  return fmt::format(kPage, fmt::arg("title", "vintu calendar"), fmt::arg("body", body));
}

std::string RenderErrorPage(int status, std::string_view message) {
  return fmt::format(kPage, fmt::arg("title", fmt::format("vintu calendar: error {}", status)),
                     fmt::arg("body", fmt::format("<p>{}</p>", EscapeHtml(message))));
}

}  // namespace vintu::server
