#include "server/calendar_page.h"

#include <gtest/gtest.h>

namespace vintu::server {
namespace {

TEST(CalendarPage, NamesTheAccountEscaped) {
  std::string page = RenderCalendarPage("<b>&\"'@x", true);
  EXPECT_NE(std::string::npos,
            page.find("<p>Connected account: <strong>&lt;b&gt;&amp;&quot;&#39;@x</strong></p>"));
  EXPECT_NE(std::string::npos, page.find("<code>&lt;b&gt;&amp;&quot;&#39;@x.ics</code>"));
  EXPECT_EQ(std::string::npos, page.find("<b>"));
  EXPECT_NE(std::string::npos, RenderCalendarPage("a@b", false).find("No calendar is provided"));
}

TEST(CalendarPage, ErrorPageStatesTheStatus) {
  std::string page = RenderErrorPage(401, "unauthorized <x>");
  EXPECT_NE(std::string::npos, page.find("<title>vintu calendar: error 401</title>"));
  EXPECT_NE(std::string::npos, page.find("<p>unauthorized &lt;x&gt;</p>"));
}

}  // namespace
}  // namespace vintu::server
