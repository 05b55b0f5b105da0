// The export writer against the JSON library's own indented printing, the
// reader taking back what the writer wrote, the writer's errors, and the
// quick reader against the JSON library's parser.
#include "exchange/exchange.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "exchange/exchange_internal.h"
#include "exchange/json_events.h"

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
    EXPECT_EQ(Count(c.items), static_cast<int64_t>(back->Records.size()));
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

// Takes every event.
class TakeAll : public JsonHandler {
 public:
  bool Null() override { return true; }
  bool Boolean(bool) override { return true; }
  bool Integer(int64_t) override { return true; }
  bool Unsigned(uint64_t) override { return true; }
  bool Float(double) override { return true; }
  bool String(std::string&) override { return true; }
  bool StartObject() override { return true; }
  bool Key(std::string&) override { return true; }
  bool EndObject() override { return true; }
  bool StartArray() override { return true; }
  bool EndArray() override { return true; }
};

// What ParseExport gives for `text`, as one string: the document it read
// written again, or its error.
std::string Outcome(const Result<ItemList>& parsed) {
  return parsed ? RenderExport(*parsed, kWeek) : "error: " + parsed.error().text;
}

TEST(ExportReader, TheQuickReaderTakesWhatTheWriterWritesAndLeavesTheRest) {
  TakeAll all;
  for (const auto& items : {std::vector<ExchangeItem>{}, std::vector<ExchangeItem>{Full()},
                            std::vector<ExchangeItem>{Item("a", {Item("b", {Full()})})}}) {
    EXPECT_EQ(JsonScan::kDone, ScanJson(RenderExport(items, kWeek), all));
  }
  const std::pair<const char*, JsonScan> cases[] = {
      {" [1, -2, true, false, null, \"\\u00e9\\ud83d\\ude00\\n\", {}, []] ", JsonScan::kDone},
      {"[1.5]", JsonScan::kNotTaken},
      {"[1e3]", JsonScan::kNotTaken},
      {"[18446744073709551616]", JsonScan::kNotTaken},
      {"\xEF\xBB\xBF{}", JsonScan::kNotTaken},
      {"{} x", JsonScan::kNotTaken},
      {"{\"a\" 1}", JsonScan::kNotTaken},
  };
  for (const auto& [text, scan] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(scan, ScanJson(text, all));
  }
}

// Where the quick reader stops short, the JSON library's parser reads the
// text again: either way the result is the library's. Valid and broken
// texts at every edge of the quick reader, then every cut and a few byte
// changes at every place of a document with every field set.
TEST(ExportReader, ReadsEveryTextAsTheJsonLibrarysParserDoes) {
  auto doc = [](const std::string& item) {
    return "{\"format\": \"vintu-export\", \"version\": 1, \"items\": [" + item + "]}";
  };
  const std::string texts[] = {
      doc(""),
      doc("{\"title\": \"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u0000\\u00E9\\u20ac\\uD83D\\uDE00\"}"),
      doc("{\"title\": \"\\uD83D\"}"),         // a high surrogate alone
      doc("{\"title\": \"\\uDE00\"}"),         // a low surrogate alone
      doc("{\"title\": \"\\uD83D\\u0041\"}"),  // a high surrogate before another
      doc("{\"title\": \"\\u00G0\"}"),
      doc("{\"title\": \"\\x\"}"),
      doc("{\"title\": \"tab\there\"}"),
      doc("{\"title\": \"\x7f \xc2\x80 \xdf\xbf \xe0\xa0\x80 \xed\x9f\xbf \xf0\x90\x80\x80 "
          "\xf4\x8f\xbf\xbf\"}"),
      doc("{\"title\": \"\xc1\xbf\"}"),          // overlong
      doc("{\"title\": \"\xe0\x9f\xbf\"}"),      // overlong
      doc("{\"title\": \"\xed\xa0\x80\"}"),      // a surrogate
      doc("{\"title\": \"\xf4\x90\x80\x80\"}"),  // past U+10FFFF
      doc("{\"title\": \"\x80\"}"),
      doc("{\"title\": \"\xe2\x82\"}"),
      doc("{\"prio\": 0, \"flags\": 9223372036854775807, \"logged_ns\": -9223372036854775808}"),
      doc("{\"logged_ns\": -9223372036854775809}"),
      doc("{\"prio\": 18446744073709551615}"),
      doc("{\"prio\": 18446744073709551616}"),
      doc("{\"prio\": -0}"),
      doc("{\"prio\": 01}"),
      doc("{\"prio\": 1.}"),
      doc("{\"prio\": 2E1}"),
      doc("{\"prio\": -}"),
      doc("{\"prio\": 1e999}"),
      doc("{\"queued\": tru}"),
      doc("{\"queued\": truex}"),
      doc("{\"title\": \"a\", \"title\": \"b\"}"),
      doc("{\"title\": \"a\",}"),
      doc("{\"title\" \"a\"}"),
      doc("{},"),
      "{\"format\": \"vintu-export\", \"version\": 1.0, \"items\": []}",
      "{\"format\": \"vintu-export\", \"version\": true, \"items\": []}",
      "{\"format\": \"vintu-export\", \"version\": 1, \"items\": []} \n\t\r",
      "{\"format\": \"vintu-export\", \"version\": 1, \"items\": []} {}",
      "\xEF\xBB\xBF{\"format\": \"vintu-export\", \"version\": 1, \"items\": []}",
      "\xEF\xBB{}",
      "",
      " ",
      "null",
      "[[[[",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Outcome(ParseExportFully(text)), Outcome(ParseExport(text)));
  }
  const std::string full = RenderExport({Full()}, kWeek);
  for (size_t at = 0; at <= full.size(); ++at) {
    std::vector<std::string> variants = {full.substr(0, at)};
    if (at < full.size()) {
      for (char c : {'\0', '"', '\\', '1', '.', '}', '\xff'}) {
        std::string changed = full;
        changed[at] = c;
        variants.push_back(std::move(changed));
      }
    }
    for (const std::string& text : variants) {
      SCOPED_TRACE(text);
      ASSERT_EQ(Outcome(ParseExportFully(text)), Outcome(ParseExport(text)));
    }
  }
}

}  // namespace
}  // namespace vintu::exchange
