/*
 * Tests how the renderer prepares Markdown source before parsing. CleanSource must replace bytes a
 * terminal would act on, LimitNesting must cap the column of block markers, and LimitParagraphs
 * must split long runs of lines. SourceLines must index bytes by line and column. Each transform
 * is also held to the view-or-copy rule: unchanged input comes back as a view of itself with
 * storage left alone, and changed text is built in storage.
 */
#include "libs/mdrenderer/source.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace vintu::libs::mdrenderer {
namespace {

// The result is copied into a string before storage goes out of scope, since the returned view may
// point into that local buffer.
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
  // Dropping the byte-order mark alone needs no copy: the view starts three bytes into the input,
  // and storage keeps its old contents.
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
  // Markers land at most 149 bytes into a line, as with s149. For example, "- " plus 150 spaces
  // puts the second marker past that, so the spaces are cut to 148 after the "-". Forty tabs count
  // 160 columns and become 149 spaces.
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
    // Only the first 40 bytes go into the trace, since some inputs hold thousands of spaces.
    SCOPED_TRACE(c.in.substr(0, 40));
    EXPECT_EQ(c.want, Limit(c.in));
  }
}

TEST(LimitNesting, CopiesOnlyWhenALineChanges) {
  std::string storage = "untouched";
  // Deep indentation before plain text opens no container, so no line changes.
  const std::string kept = "- a\n  - b\n" + std::string(300, ' ') + "code\n";
  EXPECT_EQ(kept.data(), LimitNesting(kept, &storage).data());
  EXPECT_EQ("untouched", storage);
}

// Each run of non-blank lines of `text`, by size.
std::vector<size_t> RunSizes(std::string_view text) {
  std::vector<size_t> runs = {0};
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    end = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view line = text.substr(start, end - start);
    // Only a line that is exactly a line feed counts as blank, and a new run starts only after a
    // nonempty one. For example, "ab\n\n\ncd" gives {3, 2}, with line feeds counted in the sizes.
    if (line == "\n") {
      if (runs.back() != 0) runs.push_back(0);
    } else {
      runs.back() += line.size();
    }
    start = end;
  }
  return runs;
}

TEST(LimitParagraphs, CutsLongParagraphsIntoPiecesAtLinesAndSpaces) {
  std::string storage;
  const std::string short_text = "a paragraph\n\nanother one\n";
  EXPECT_EQ(short_text.data(), LimitParagraphs(short_text, &storage).data());

  // One line of words: cut at spaces, every piece within the limit.
  std::string words;
  while (words.size() < 3 * kMaxRunBytes) words += "word **bold** [link](u) ";
  std::string_view cut = LimitParagraphs(words, &storage);
  // A text that needed cutting is built in storage.
  EXPECT_EQ(storage.data(), cut.data());
  for (size_t run : RunSizes(cut)) EXPECT_LE(run, kMaxRunBytes);
  std::string joined(cut);
  std::erase(joined, '\n');
  std::string spaced = words;
  std::erase(spaced, ' ');
  std::erase(joined, ' ');
  // Once spaces and line feeds are removed from both texts they match, so the cuts only turned
  // spaces into line breaks and dropped no other byte.
  EXPECT_EQ(spaced, joined);  // nothing but line breaks for spaces

  // Many short lines: a blank line between pieces, lines whole.
  std::string lines;
  while (lines.size() < 3 * kMaxRunBytes) lines += "a line of text\n";
  cut = LimitParagraphs(lines, &storage);
  for (size_t run : RunSizes(cut)) EXPECT_LE(run, kMaxRunBytes);
  std::string without_blank(cut);
  // Removing one line feed of each pair undoes the blank lines put between pieces, which shows
  // every line stayed whole.
  for (size_t at; (at = without_blank.find("\n\n")) != std::string::npos;) without_blank.erase(at, 1);
  EXPECT_EQ(lines, without_blank);

  // A word longer than the limit is cut at a character boundary.
  std::string long_word;
  while (long_word.size() < 2 * kMaxRunBytes) long_word += "\xc3\xa9";
  cut = LimitParagraphs(long_word, &storage);
  std::string clean_storage;
  // CleanSource returns a view of its input when it replaces nothing, so equal pointers show that
  // no sequence was split.
  EXPECT_EQ(cut.data(), CleanSource(cut, &clean_storage).data());  // still valid UTF-8
  for (size_t run : RunSizes(cut)) EXPECT_LE(run, kMaxRunBytes);
}

TEST(LimitParagraphs, LeavesCodeBlocksTablesAndIndentedLinesWhole) {
  std::string storage;
  std::string code = "```\n";
  while (code.size() < 3 * kMaxRunBytes) code += "code line\n";
  code += "```\n";
  // Fenced code, lines starting with "|", and indented lines are never cut, however long their
  // run.
  EXPECT_EQ(code.data(), LimitParagraphs(code, &storage).data());

  std::string table = "| a | b |\n|---|---|\n";
  while (table.size() < 3 * kMaxRunBytes) table += "| x | y |\n";
  EXPECT_EQ(table.data(), LimitParagraphs(table, &storage).data());

  std::string indented;
  while (indented.size() < 3 * kMaxRunBytes) indented += "    indented code\n";
  EXPECT_EQ(indented.data(), LimitParagraphs(indented, &storage).data());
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
