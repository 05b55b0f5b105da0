// The calendar page, a small HTML document shown in the user's browser.
#pragma once

#include <string>
#include <string_view>

namespace vintu::server {

// The page for the connected account `email`: which account it is and how
// its calendar is provided (`has_calendar` tells whether its file exists).
std::string RenderCalendarPage(std::string_view email, bool has_calendar);

// A page explaining a refused request, titled with `status`.
std::string RenderErrorPage(int status, std::string_view message);

// `text` with &, <, >, " and ' escaped for HTML text and attribute values.
std::string EscapeHtml(std::string_view text);

}  // namespace vintu::server
