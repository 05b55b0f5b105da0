/*
 * Renders the calendar page from one view whose e-mail holds each character EscapeHtml escapes,
 * and checks that every value is escaped, that each calendar source and the notice have their own
 * wording, and that the error page carries its status in its title.
 */
#include "server/calendar_page.h"

#include <gtest/gtest.h>

namespace vintu::server {
namespace {

// ExpiresAt is 3600 s after UploadedAt, so the expiry line reads one hour after the upload time;
// MaxUploadBytes is 1 << 20 = 1048576 bytes, which the page shows as 1024 KiB.
CalendarPageView View(CalendarSource source) {
  CalendarPageView view;
  view.Email = "<b>&\"'@x";
  view.UploadTarget = "/calendar?fingerprint=SHA256%3Aab&nonce=n&signature=s&signatureType=t";
  view.Source = source;
  view.UploadedAt = 1765876200;  // 2025-12-16 09:10 UTC
  view.OperatorFileName = "SHA256:a_b.ics";
  view.ExpiresAt = 1765879800;
  view.MaxUploadBytes = 1 << 20;
  return view;
}

TEST(CalendarPage, NamesTheAccountAndTheSourceEscapedWithAnUploadForm) {
  std::string page = RenderCalendarPage(View(CalendarSource::kNone));
  EXPECT_NE(std::string::npos,
            page.find("<p>Connected account: <strong>&lt;b&gt;&amp;&quot;&#39;@x</strong></p>"));
  // No raw "<b>" may appear anywhere on the page, which is what the e-mail would produce if any
  // copy of it went out unescaped.
  EXPECT_EQ(std::string::npos, page.find("<b>"));
  EXPECT_NE(std::string::npos, page.find("No calendar is provided for this account yet"));
  // The upload target's '&' separators must appear as &amp; inside the action attribute, while its
  // query escapes pass through as they are.
  EXPECT_NE(std::string::npos,
            page.find("<form method=\"post\" enctype=\"multipart/form-data\" "
                      "action=\"/calendar?fingerprint=SHA256%3Aab&amp;nonce=n&amp;signature=s&amp;"
                      "signatureType=t\">"));
  EXPECT_NE(std::string::npos, page.find("<input type=\"file\" name=\"calendar\""));
  EXPECT_NE(std::string::npos, page.find("(at most 1024 KiB)"));
  EXPECT_NE(std::string::npos, page.find("until 2025-12-16 10:10 UTC"));

  EXPECT_NE(std::string::npos, RenderCalendarPage(View(CalendarSource::kUploaded))
                                   .find("the file you uploaded on 2025-12-16 09:10 UTC"));
  EXPECT_NE(std::string::npos,
            RenderCalendarPage(View(CalendarSource::kOperatorFile)).find("<code>SHA256:a_b.ics</code>"));
  CalendarPageView saved = View(CalendarSource::kUploaded);
  saved.Notice = "Calendar saved: 3 events.";
  EXPECT_NE(std::string::npos,
            RenderCalendarPage(saved).find("<p><strong>Calendar saved: 3 events.</strong></p>"));
}

TEST(CalendarPage, ErrorPageStatesTheStatus) {
  std::string page = RenderErrorPage(401, "unauthorized <x>");
  EXPECT_NE(std::string::npos, page.find("<title>vintu calendar: error 401</title>"));
  EXPECT_NE(std::string::npos, page.find("<p>unauthorized &lt;x&gt;</p>"));
}

}  // namespace
}  // namespace vintu::server
