#include "server/calendar_page.h"

#include <fmt/format.h>

namespace vintu::server {
namespace {

constexpr char kPage[] = R"(<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><title>{title}</title></head>
<body>
<h1>{title}</h1>
{body}
</body>
</html>
)";

}  // namespace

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

std::string RenderCalendarPage(std::string_view email, bool has_calendar) {
  std::string account = EscapeHtml(email);
  std::string calendar =
      has_calendar
          ? fmt::format("<p>Your calendar is provided by this server's calendar directory, from the "
                        "file <code>{}.ics</code>. Today's events are sent to vintu now; you can "
                        "close this page.</p>",
                        account)
          : fmt::format("<p>No calendar is provided for this account yet: the server's operator "
                        "places it as the iCalendar file <code>{}.ics</code> in the server's "
                        "calendar directory. Until then vintu receives no events.</p>",
                        account);
  return fmt::format(kPage, fmt::arg("title", "vintu calendar"),
                     fmt::arg("body", fmt::format("<p>Connected account: <strong>{}</strong></p>\n{}",
                                                  account, calendar)));
}

std::string RenderErrorPage(int status, std::string_view message) {
  return fmt::format(kPage, fmt::arg("title", fmt::format("vintu calendar: error {}", status)),
                     fmt::arg("body", fmt::format("<p>{}</p>", EscapeHtml(message))));
}

}  // namespace vintu::server
