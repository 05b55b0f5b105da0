/*
 * Tests FormField against a body shaped as a browser sends it. The tests cover the parts it finds,
 * the exact error texts it gives for refused bodies, and its behaviour when that body is cut at
 * every possible length.
 */
#include "server/form_data.h"

#include <string>

#include <gtest/gtest.h>

namespace vintu::server {
namespace {

// The boundary parameter is "----WebKitFormBoundaryx7Ab", so in the body each boundary line starts
// with two more dashes.
const std::string kFormType = "multipart/form-data; boundary=----WebKitFormBoundaryx7Ab";

// What a browser sends for a form with a text field and the file field.
const std::string kFormBody =
    "------WebKitFormBoundaryx7Ab\r\n"
    "Content-Disposition: form-data; name=\"note\"\r\n"
    "\r\n"
    "hello\r\n"
    "------WebKitFormBoundaryx7Ab\r\n"
    "content-disposition: form-data; name=\"calendar\"; filename=\"my cal.ics\"\r\n"
    "Content-Type: text/calendar\r\n"
    "\r\n"
    "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"
    "\r\n"
    "------WebKitFormBoundaryx7Ab--\r\n";

// The calendar content ends in its own CRLF followed by the delimiter's CRLF. Only the second is
// stripped, so the expected value keeps one trailing CRLF. Its header name is lowercase and still
// matched.
TEST(FormField, FindsTheNamedPartAsTheBrowserSentIt) {
  auto got = FormField(kFormType, kFormBody, "calendar");
  ASSERT_TRUE(got) << got.error().text;
  EXPECT_EQ("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", *got);
  // The note's content "hello" comes back without the CRLF, which belongs to the delimiter.
  EXPECT_EQ("hello", *FormField(kFormType, kFormBody, "note"));
  // A preamble before the first boundary line is skipped.
  EXPECT_EQ("hello", *FormField(kFormType, "ignored\r\n" + kFormBody, "note"));
  // An empty file is an empty field.
  const std::string empty =
      "--b\r\nContent-Disposition: form-data; name=\"calendar\"; filename=\"\"\r\n\r\n\r\n--b--";
  // The delimiter follows the headers' empty line directly, so the content is empty. The closing
  // "--b--" needs no line end after it.
  EXPECT_EQ("", *FormField("multipart/form-data; boundary=b", empty, "calendar"));
}

// Each case must fail with kMalformed and exactly the given text. The first two texts come from
// the boundary lookup, and the rest come from FormField's own checks.
TEST(FormField, RefusesOtherBodies) {
  struct Case {
    std::string type;
    std::string body;
    const char* want;
  };
  // The "calendarx" case shows that names must match exactly. The "attachment" case shows that a
  // non-form-data disposition gives no name, so that part never matches.
  const Case cases[] = {
      {"multipart/mixed; boundary=----WebKitFormBoundaryx7Ab", kFormBody,
       "content type is not multipart/form-data with a boundary"},
      {"multipart/form-data", kFormBody, "content type is not multipart/form-data with a boundary"},
      {kFormType, "no boundary at all", "form data has no boundary"},
      {"multipart/form-data; boundary=b",
       "--b\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nx\r\n--b--\r\n",
       "form data lacks the field \"calendar\""},
      {"multipart/form-data; boundary=b",
       "--b\r\nContent-Disposition: form-data; name=\"calendarx\"\r\n\r\nx\r\n--b--\r\n",
       "form data lacks the field \"calendar\""},
      {"multipart/form-data; boundary=b",
       "--b\r\nContent-Disposition: attachment; name=\"calendar\"\r\n\r\nx\r\n--b--\r\n",
       "form data lacks the field \"calendar\""},
      {"multipart/form-data; boundary=b", "--b\r\nno colon\r\n\r\nx\r\n--b--\r\n",
       "form data part has a malformed header"},
      {"multipart/form-data; boundary=b", "--bX\r\n", "form data boundary is not followed by a line end"},
  };
  // SCOPED_TRACE names the failing body in any failure message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    auto got = FormField(c.type, c.body, "calendar");
    ASSERT_FALSE(got);
    EXPECT_EQ(ErrorCode::kMalformed, got.error().code);
    EXPECT_EQ(c.want, got.error().text);
  }
}

// complete is the offset just past the delimiter that closes the calendar part, before that
// delimiter's final "--". Any shorter prefix must be refused. Any prefix of at least that length
// must return the whole content.
TEST(FormField, EveryTruncationIsRefusedOrFindsTheWholeField) {
  const std::string delimiter = "\r\n------WebKitFormBoundaryx7Ab";
  // find locates the closing delimiter "\r\n------WebKitFormBoundaryx7Ab--". Adding the
  // delimiter's size without the "--" gives the first length at which FormField sees the part
  // closed.
  const size_t complete = kFormBody.find(delimiter + "--") + delimiter.size();
  for (size_t n = 0; n < kFormBody.size(); ++n) {
    SCOPED_TRACE(n);
    const std::string truncated = kFormBody.substr(0, n);  // the views point into it
    auto got = FormField(kFormType, truncated, "calendar");
    // The field is complete once its closing delimiter has arrived.
    if (got) {
      // Any success must carry the whole content, never a prefix of it.
      EXPECT_EQ("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", *got);
    }
    // This pins the exact length at which the field appears: not one byte earlier or later.
    EXPECT_EQ(n >= complete, got.has_value());
  }
}

}  // namespace
}  // namespace vintu::server
