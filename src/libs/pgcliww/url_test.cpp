/*
 * Checks that IsURL accepts only words that parse as a URI reference and carry a nonempty scheme.
 */
#include <string>

#include <gtest/gtest.h>

#include "libs/pgcliww/pgcliww.h"

namespace vintu::libs::pgcliww {
namespace {

TEST(IsURL, NeedsAValidReferenceWithAScheme) {
  struct Case {
    std::string word;
    bool want;
  };
  // "Note:" passes because a bare scheme is enough. "1abc:" fails because a scheme must begin with
  // a letter. The NUL case is passed with its full length of 10 bytes.
  for (const Case& c : std::initializer_list<Case>{
           {"https://example.com/a?b=c#d", true},
           {"mailto:me@example.com", true},
           {"Note:", true},
           {"c++-1.x:", true},
           {"example.com/path", false},
           {"1abc:", false},
           {"http://[bad/", false},
           {"http://a.b/%zz", false},
           {std::string("http://a\0b", 10), false},
           {"", false},
       }) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(c.want, IsURL(c.word));
  }
}

}  // namespace
}  // namespace vintu::libs::pgcliww
