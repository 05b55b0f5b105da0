// The export writer against the JSON library's own indented printing, the
// reader taking back what the writer wrote, and the writer's errors.
#include "exchange/exchange.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace vintu::exchange {
namespace {

constexpr WorkWeek kWeek{5, 8};

ExchangeItem Item(std::string title, std::vector<ExchangeItem> children = {}) {
  ExchangeItem item;
  item.Record.Title = std::move(title);
  item.Children = std::move(children);
  return item;
}

// Every field set, with texts that need escaping or are not UTF-8.
ExchangeItem Full() {
  ExchangeItem item = Item("Plan ☕ \"quoted\" back\\slash\ttab\x01");
  TreeRecord& r = item.Record;
  r.Alias = "plan";
  r.Desc = "# Ünïcode\n\nA byte \xff that is not UTF-8, and \xe2\x82 a cut one.\r\n";
  r.Status = Status::Doing;
  r.Category = Category::Planning;
  r.Tag = "Ωmega";
  r.Message = "note ✓";
  r.Prio = 3;
  r.Difficulty = 4;
  r.Flags = 29;
  r.Logged = std::chrono::minutes{90};
  r.Estimate = std::chrono::hours{26};
  r.TimeOpened = FromUnixSeconds(1700000000);
  r.CreatedAt = FromUnixSeconds(951782400);  // 2000-02-29
  r.UpdatedAt = FromUnixSeconds(253402300799);  // 9999-12-31T23:59:59Z
  item.TimerOpened = FromUnixSeconds(-62135596799);  // a second after the unset time
  item.TimerClosed = FromUnixSeconds(0);
  item.Queued = true;
  return item;
}

TEST(ExportWriter, WritesWhatTheJsonLibraryPrintsAndTheReaderTakesItBack) {
  struct Case {
    const char* name;
    std::vector<ExchangeItem> items;
  };
  // Depths rise one at a time and fall several at once, between siblings
  // with and without children.
  const Case cases[] = {
      {"no items", {}},
      {"every field", {Full()}},
      {"nested",
       {Item("a", {Item("b", {Item("c", {Item("d")}), Item("e")})}), Item("f"),
        Item("g", {Item("h"), Item("i", {Item("j")})}), Full()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = RenderExport(c.items, kWeek);
    EXPECT_EQ(nlohmann::ordered_json::parse(text).dump(2) + "\n", text);
    auto back = ParseExport(text);
    ASSERT_TRUE(back) << back.error().text;
    EXPECT_EQ(Count(c.items), Count(*back));
    EXPECT_EQ(text, RenderExport(*back, kWeek));
  }
}

TEST(ExportWriter, TimesAreWrittenAndReadBackFromYearOneToYear9999) {
  const std::pair<int64_t, const char*> cases[] = {
      {-62135596799, "0001-01-01T00:00:01Z"}, {-1, "1969-12-31T23:59:59Z"},
      {0, "1970-01-01T00:00:00Z"},            {951782400, "2000-02-29T00:00:00Z"},
      {1700000000, "2023-11-14T22:13:20Z"},   {253402300799, "9999-12-31T23:59:59Z"},
  };
  for (const auto& [seconds, text] : cases) {
    EXPECT_EQ(text, FormatRfc3339(FromUnixSeconds(seconds)));
    EXPECT_EQ(FromUnixSeconds(seconds), ParseRfc3339(text));
  }
}

TEST(ExportWriter, RefusesAnItemOutOfPlaceAndKeepsTheSinksError) {
  std::string written;
  ExportWriter misplaced(kWeek, [&written](std::string_view piece) -> Result<> {
    written += piece;
    return {};
  });
  EXPECT_FALSE(misplaced.Add(Item("child without a parent"), 2));
  ASSERT_TRUE(misplaced.Add(Item("top"), 1));
  EXPECT_FALSE(misplaced.Add(Item("grandchild"), 3));
  EXPECT_FALSE(misplaced.Add(Item("nothing"), 0));

  int calls = 0;
  ExportWriter failing(kWeek, [&calls](std::string_view) -> Result<> {
    ++calls;
    return Fail("write out.json: no space left on device");
  });
  ExchangeItem big = Item("big");
  big.Record.Desc = std::string(ExportWriter::kChunkBytes, 'x');
  auto added = failing.Add(big, 1);
  ASSERT_FALSE(added);
  EXPECT_EQ("write out.json: no space left on device", added.error().text);
  auto finished = failing.Finish();
  ASSERT_FALSE(finished);
  EXPECT_EQ("write out.json: no space left on device", finished.error().text);
  EXPECT_EQ(1, calls);
}

}  // namespace
}  // namespace vintu::exchange
