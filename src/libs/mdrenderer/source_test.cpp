#include "libs/mdrenderer/source.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vintu::libs::mdrenderer {
namespace {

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
       }) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.want, CleanSource(c.in));
  }
}

TEST(LimitNesting, EscapesMarkersPastTheColumnLimit) {
  const std::string s100(100, ' ');
  struct Case {
    std::string in;
    std::string want;
  };
  for (const Case& c : std::vector<Case>{
           {"- a\n> > - 1. x\n", "- a\n> > - 1. x\n"},
           {std::string(150, '>') + " x",
            std::string(100, '>') + "\\" + std::string(50, '>') + " x"},
           {s100 + "- x", s100 + "\\- x"},
           {s100 + "12) x", s100 + "12\\) x"},
           {std::string(25, '\t') + "* x", std::string(25, '\t') + "\\* x"},
           {std::string(99, ' ') + "- - x", std::string(99, ' ') + "- \\- x"},
           {"a\r\n" + s100 + "+\r\nb", "a\r\n" + s100 + "\\+\r\nb"},
           // Not markers: text, rules and deep indentation alone are kept.
           {std::string(200, '-'), std::string(200, '-')},
           {s100 + "-x 1.5 text", s100 + "-x 1.5 text"},
           {s100 + s100 + "code", s100 + s100 + "code"},
       }) {
    SCOPED_TRACE(c.in.substr(0, 40));
    EXPECT_EQ(c.want, LimitNesting(c.in));
  }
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
