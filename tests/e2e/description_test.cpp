// End-to-end: how descriptions show in the root view (links and emphasis).
#include <string>

#include <gtest/gtest.h>

#include "testutil/run_vintu.h"
#include "testutil/scoped_temp_dir.h"

namespace vintu {
namespace {

using testutil::Scratch;
using testutil::WriteFile;

TEST(E2EDescriptionView, LongLinksAreCutWithoutHyphens) {
  Scratch s;
  std::string words;
  for (int i = 0; i < 6; ++i) words += "aaaaaaaaa ";
  WriteFile(s.File("notes.md"), words + "<https://example.com/some/path/x>\n");
  ASSERT_EQ(0, s.Run({"add", "-t", "Links", "--desc=notes.md", "--open-interval=false"}).status);
  auto view = s.Run({});
  EXPECT_EQ(0, view.status) << view.err;
  EXPECT_NE(std::string::npos, view.out.find("│ " + words + "https://example.com/ │\n"))
      << view.out;
  EXPECT_NE(std::string::npos, view.out.find("│ some/path/x[0] ")) << view.out;
  // Reference *0 prints the whole URL, so the cut exists only in the display.
  EXPECT_EQ("https://example.com/some/path/x", s.Run({"*0"}).out);
}

TEST(E2EDescriptionView, EmphasisInsideWordsIsShownLiterally) {
  Scratch s;
  // Stars and underscores inside a word or next to digits stay as typed; only *really*, bounded by
  // a space and a period, loses its stars.
  WriteFile(s.File("notes.md"), "Use a*b*c, snake_case and 2**8**, *really*.\n");
  ASSERT_EQ(0, s.Run({"add", "-t", "Words", "--desc=notes.md", "--open-interval=false"}).status);
  auto view = s.Run({});
  EXPECT_EQ(0, view.status) << view.err;
  EXPECT_NE(std::string::npos, view.out.find("│ Use a*b*c, snake_case and 2**8**, really. │"))
      << view.out;
}

}  // namespace
}  // namespace vintu
