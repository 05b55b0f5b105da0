/*
 * Feeds ReadStdinLine from string streams in place of the buffer of std::cin: a full line keeps
 * its line feed, and input without one fails.
 */
#include "scheduler/cmd/standard_streams.h"

#include <iostream>
#include <sstream>

#include <gtest/gtest.h>

namespace vintu::cmd {
namespace {

using interactions::scheduler::LineRead;

TEST(ReadStdinLine, ReadsOneLineAndReportsAMissingLineEnd) {
  struct Case {
    const char* input;
    const char* text;
    bool failed;
  };
  for (const Case& c :
       {Case{"y\nrest\n", "y\n", false}, Case{"Y", "Y", true}, Case{"", "", true}}) {
    SCOPED_TRACE(c.input);
    std::istringstream in(c.input);
    std::streambuf* saved = std::cin.rdbuf(in.rdbuf());
    LineRead got = ReadStdinLine();
    std::cin.rdbuf(saved);
    // The read may leave eof or fail set on std::cin, and later cases need them cleared.
    std::cin.clear();
    EXPECT_EQ(c.text, got.Text);
    EXPECT_EQ(c.failed, got.Failure.has_value());
  }
}

}  // namespace
}  // namespace vintu::cmd
