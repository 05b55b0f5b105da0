/*
 * Table test of Suggest. A prefix, a typo or a swap maps to a command, while an exact name, an
 * empty word or a distant word gets none.
 */
#include "cmd/suggest.h"

#include <gtest/gtest.h>

namespace vintu::cmd {
namespace {

TEST(Suggest, ClosestCommandOrNone) {
  const std::vector<std::string> commands = {"add", "agg", "check", "del", "go", "pwd", "update"};
  struct Case {
    const char* word;
    std::optional<std::string> want;
  };
  // "12" has two characters, so only one edit is allowed and no command is that close.
  const Case cases[] = {
      {"ad", "add"},       {"updat", "update"}, {"upadte", "update"}, {"chekc", "check"},
      {"pdw", "pwd"},      {"go-to", std::nullopt}, {"xyz", std::nullopt}, {"add", std::nullopt},
      {"", std::nullopt},  {"12", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(c.want, Suggest(c.word, commands));
  }
}

}  // namespace
}  // namespace vintu::cmd
