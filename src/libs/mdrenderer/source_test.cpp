#include "libs/mdrenderer/source.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace vintu::libs::mdrenderer {
namespace {

std::string Clean(std::string_view in) {
  std::string storage;
  return std::string(CleanSource(in, &storage));
}

std::string Limit(std::string_view in) {
  std::string storage;
  return std::string(LimitNesting(in, &storage));
}

TEST(CleanSource, ReplacesWhatATerminalWouldActOn) {
  struct Case {
    std::string in;
    std::string want;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"plain ütf-8 日本\ttab\r\nline", "plain ütf-8 日本\ttab\r\nline"},
           {"\xEF\xBB\xBF# title", "# title"},  // byte-order mark
           {"a\x1b[31mb", "a\uFFFD[31mb"},
           {std::string("a\0b", 3), "a\uFFFDb"},
           {"\x7f\u0085", "\uFFFD\uFFFD"},                                // DEL and a C1 control
           {"\xff\xc3(\xed\xa0\x80", "\uFFFD\uFFFD(\uFFFD\uFFFD\uFFFD"},  // invalid UTF-8
           {"ok \xc3", "ok \uFFFD"},                                      // cut at the end
       }) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.want, Clean(c.in));
  }
}

TEST(CleanSource, CopiesOnlyWhatItChanges) {
  std::string storage = "untouched";
  const std::string clean = "\xEF\xBB\xBF# plain ütf-8";
  std::string_view got = CleanSource(clean, &storage);
  EXPECT_EQ(clean.data() + 3, got.data());
  EXPECT_EQ("untouched", storage);
  got = CleanSource("a\x1b", &storage);
  EXPECT_EQ(storage.data(), got.data());
  EXPECT_EQ("a\uFFFD", got);
}

TEST(LimitNesting, KeepsMarkersWithinTheColumnLimit) {
  const std::string s149(149, ' ');
  const std::string s150(150, ' ');
  struct Case {
    std::string in;
    std::string want;
  };
  for (const Case& c : std::vector<Case>{
           {"- a\n> > - 1. x\n", "- a\n> > - 1. x\n"},
           {s149 + "- x", s149 + "- x"},
           // Indentation past the limit is cut to it: the item becomes a
           // sibling of the deepest one.
           {s150 + "- x", s149 + "- x"},
           {std::string(5000, ' ') + "12) x", s149 + "12) x"},
           {std::string(40, '\t') + "* x", s149 + "* x"},
           {"- " + s150 + "- x", "-" + std::string(148, ' ') + "- x"},
           {"a\r\n" + s150 + s150 + "+\r\nb", "a\r\n" + s149 + "+\r\nb"},
           // Markers that reach past it even so are escaped.
           {std::string(200, '>') + " x",
            std::string(150, '>') + "\\" + std::string(50, '>') + " x"},
           {s149 + "- - x", s149 + "- \\- x"},
           {s150 + "- - x", s149 + "- \\- x"},
           {std::string(148, '>') + s150 + "> x", std::string(148, '>') + " > x"},
           {std::string(149, '>') + s150 + "> x", std::string(149, '>') + s150 + "\\> x"},
           // Not markers: text, rules and deep indentation alone are kept.
           {std::string(200, '-'), std::string(200, '-')},
           {s150 + "-x 1.5 text", s150 + "-x 1.5 text"},
           {s150 + s150 + "code", s150 + s150 + "code"},
       }) {
    SCOPED_TRACE(c.in.substr(0, 40));
    EXPECT_EQ(c.want, Limit(c.in));
  }
}

TEST(LimitNesting, CopiesOnlyWhenALineChanges) {
  std::string storage = "untouched";
  const std::string kept = "- a\n  - b\n" + std::string(300, ' ') + "code\n";
  EXPECT_EQ(kept.data(), LimitNesting(kept, &storage).data());
  EXPECT_EQ("untouched", storage);
}

TEST(SourceLines, NumbersLinesAsTheParserDoes) {
  const std::string source = "ab\r\ncd\ref\ngh";
  SourceLines lines(source);
  EXPECT_EQ('a', lines.At(1, 1));
  EXPECT_EQ('b', lines.At(1, 2));
  EXPECT_EQ('c', lines.At(2, 1));
  EXPECT_EQ('e', lines.At(3, 1));
  EXPECT_EQ('h', lines.At(4, 2));
  EXPECT_EQ('\0', lines.At(4, 3));
  EXPECT_EQ('\0', lines.At(5, 1));
  EXPECT_EQ('\0', lines.At(0, 1));
}

}  // namespace
}  // namespace vintu::libs::mdrenderer
