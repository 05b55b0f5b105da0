/*
 * Tests URL recognition. IsURL accepts any word that parses as a URI reference with a non-empty
 * scheme, so "Note:" counts, and rejects schemeless words, a scheme starting with a digit, a bad
 * bracket, a bad percent escape, an embedded NUL and the empty word. The second test checks that
 * only a trailing "[digits]" mark is dropped before IsLinkWord judges the rest.
 */
#include <string>

#include <gtest/gtest.h>

#include "libs/wordwrap/wordwrap.h"
#include "libs/wordwrap/wordwrap_internal.h"

namespace vintu::libs::wordwrap {
namespace {

TEST(IsURL, NeedsAValidReferenceWithAScheme) {
  struct Case {
    std::string word;
    bool want;
  };
  // The NUL case is built with an explicit length of 10 so the bytes after "a" stay in the word.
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
    // IsURL returns false when uriparser cannot be loaded, so the true cases need the library
    // present.
    EXPECT_EQ(c.want, IsURL(c.word));
  }
}

TEST(IsLinkWord, IgnoresATrailingReferenceMark) {
  struct Case {
    std::string word;
    std::string without_mark;
    bool link;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"https://example.com/a[0]", "https://example.com/a", true},
           {"http://x.org[12]", "http://x.org", true},
           {"https://example.com/a", "https://example.com/a", true},
           {"example.com/a[3]", "example.com/a", false},
           {"word[7]", "word", false},
           {"http://x[]", "http://x[]", false},
           {"http://x[1a]", "http://x[1a]", false},
           {"http://x[1]]", "http://x[1]]", false},
           {"[5]", "", false},
       }) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(c.without_mark, WithoutReferenceMark(c.word));
    EXPECT_EQ(c.link, IsLinkWord(c.word));
  }
}

}  // namespace
}  // namespace vintu::libs::wordwrap
