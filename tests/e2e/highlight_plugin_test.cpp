// End-to-end: code boxes of the root view when libvintu_highlight.so cannot
// be found.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "testutil/run_vintu.h"
#include "testutil/scoped_temp_dir.h"

namespace vintu {
namespace {

using testutil::RunOptions;
using testutil::Scratch;
using testutil::ScopedTempDir;
using testutil::WriteFile;

TEST(E2EHighlightPlugin, WithoutThePluginCodeBoxesKeepTheirLanguageTitles) {
  Scratch s;
  WriteFile(s.File("notes.md"), "```sh\nmake test\n```\n\n```nosuchlang\nx\n```\n");
  ASSERT_EQ(0, s.Run({"update", "--desc=notes.md"}).status);

  // With the plugin, an unknown language gets the generic title.
  auto view = s.Run({});
  EXPECT_EQ(0, view.status) << view.err;
  EXPECT_NE(std::string::npos, view.out.find("sh [0]")) << view.out;
  EXPECT_NE(std::string::npos, view.out.find("code [1]")) << view.out;

  ScopedTempDir lone;
  RunOptions o;
  o.binary = lone.File("vintu");
  std::filesystem::copy_file(testutil::VintuBinary(), o.binary);
  view = s.Run({}, o);
  EXPECT_EQ(0, view.status) << view.err;
  EXPECT_NE(std::string::npos, view.out.find("sh [0]")) << view.out;
  EXPECT_NE(std::string::npos, view.out.find("nosuchlang [1]")) << view.out;
  EXPECT_NE(std::string::npos, view.out.find("│ make test")) << view.out;
  // Said once, at the default log level, however many code blocks there are.
  const std::string warning =
      "ERR Code blocks are shown without highlighting: libvintu_highlight.so is missing\n";
  size_t at = view.err.find(warning);
  EXPECT_NE(std::string::npos, at) << view.err;
  EXPECT_EQ(std::string::npos, view.err.find(warning, at + 1)) << view.err;
}

}  // namespace
}  // namespace vintu
