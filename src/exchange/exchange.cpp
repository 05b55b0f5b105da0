#include "exchange/exchange.h"

#include <algorithm>
#include <chrono>

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "parsers/duration_parser.h"

namespace vintu::exchange {
namespace {

using nlohmann::ordered_json;

constexpr char kFormatName[] = "vintu-export";

ordered_json timeValue(Time t) {
  if (IsUnset(t))
    return nullptr;
  return FormatRfc3339(t);
}

ordered_json itemJson(const ExchangeItem &item, const WorkWeek &week) {
  const TreeRecord &r = item.Record;
  auto duration = [&week](Duration d) {
    return parsers::Duration2EnhancedDuration(d, week.DaysPerWeek,
                                              week.HoursPerDay)
        .String();
  };
  ordered_json j;
  j["title"] = r.Title;
  j["alias"] = r.Alias;
  j["description"] = r.Desc;
  j["status"] = ToString(r.Status);
  j["category"] = ToString(r.Category);
  j["tag"] = r.Tag;
  j["message"] = r.Message;
  j["prio"] = r.Prio;
  j["difficulty"] = r.Difficulty;
  j["flags"] = r.Flags;
  j["logged_ns"] = r.Logged.count();
  j["logged"] = duration(r.Logged);
  j["estimate_ns"] = r.Estimate.count();
  j["estimate"] = duration(r.Estimate);
  j["time_opened"] = timeValue(r.TimeOpened);
  j["time_closed"] = timeValue(r.TimeClosed);
  j["created_at"] = timeValue(r.CreatedAt);
  j["updated_at"] = timeValue(r.UpdatedAt);
  j["timer"] = {{"opened", timeValue(item.TimerOpened)},
                {"closed", timeValue(item.TimerClosed)}};
  j["queued"] = item.Queued;
  j["children"] = ordered_json::array();
  for (const ExchangeItem &child : item.Children)
    j["children"].push_back(itemJson(child, week));
  return j;
}

// Reading a document: each function reads the value at `path` or fails
// naming it.
std::unexpected<Error> bad(const std::string &path, std::string_view what) {
  return std::unexpected(InvalidInput(fmt::format("{}: {}", path, what)));
}

Result<std::string> readString(const ordered_json &j, const std::string &path) {
  if (!j.is_string())
    return bad(path, "expected a string");
  return j.get<std::string>();
}

Result<int64_t> readInteger(const ordered_json &j, const std::string &path) {
  if (!j.is_number_integer())
    return bad(path, "expected a whole number");
  if (j.is_number_unsigned() &&
      j.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
    return bad(path, "number out of range");
  }
  return j.get<int64_t>();
}

Result<Time> readTime(const ordered_json &j, const std::string &path) {
  if (j.is_null())
    return kUnsetTime;
  if (!j.is_string())
    return bad(path, "expected an RFC 3339 UTC time or null");
  auto t = ParseRfc3339(j.get<std::string>());
  if (!t)
    return bad(
        path, "expected an RFC 3339 UTC time such as \"2024-05-01T09:30:00Z\"");
  return *t;
}

Result<ExchangeItem> readItem(const ordered_json &j, const std::string &path,
                              int depth);

// Fills `item` from the member `key` of an item object.
Result<> readMember(ExchangeItem &item, const std::string &key,
                    const ordered_json &v, const std::string &path, int depth) {
  TreeRecord &r = item.Record;
  std::string *text = key == "title"         ? &r.Title
                      : key == "alias"       ? &r.Alias
                      : key == "description" ? &r.Desc
                      : key == "tag"         ? &r.Tag
                      : key == "message"     ? &r.Message
                                             : nullptr;
  if (text) {
    auto s = readString(v, path);
    if (!s)
      return std::unexpected(s.error());
    *text = std::move(*s);
    return {};
  }
  int64_t *number = key == "prio"         ? &r.Prio
                    : key == "difficulty" ? &r.Difficulty
                    : key == "flags"      ? &r.Flags
                                          : nullptr;
  if (number) {
    auto n = readInteger(v, path);
    if (!n)
      return std::unexpected(n.error());
    if (*n < 0)
      return bad(path, "out of range: expected 0 or more");
    *number = *n;
    return {};
  }
  Duration *span = key == "logged_ns"     ? &r.Logged
                   : key == "estimate_ns" ? &r.Estimate
                                          : nullptr;
  if (span) {
    auto n = readInteger(v, path);
    if (!n)
      return std::unexpected(n.error());
    *span = Duration{*n};
    return {};
  }
  if (key == "logged" || key == "estimate") {
    auto s = readString(v, path); // informative: the nanosecond count is read
    if (!s)
      return std::unexpected(s.error());
    return {};
  }
  Time *time = key == "time_opened"   ? &r.TimeOpened
               : key == "time_closed" ? &r.TimeClosed
               : key == "created_at"  ? &r.CreatedAt
               : key == "updated_at"  ? &r.UpdatedAt
                                      : nullptr;
  if (time) {
    auto t = readTime(v, path);
    if (!t)
      return std::unexpected(t.error());
    *time = *t;
    return {};
  }
  if (key == "status" || key == "category") {
    auto s = readString(v, path);
    if (!s)
      return std::unexpected(s.error());
    if (key == "status") {
      r.Status = ParseStatus(*s);
      if (ToString(r.Status) != *s) {
        return bad(path, "expected one of Todo, Doing, Done, MissingStatus");
      }
    } else {
      r.Category = ParseCategory(*s);
      if (ToString(r.Category) != *s) {
        return bad(path, "expected one of Research, Planning, Execution, "
                         "Communication, MissingCat");
      }
    }
    return {};
  }
  if (key == "queued") {
    if (!v.is_boolean())
      return bad(path, "expected true or false");
    item.Queued = v.get<bool>();
    return {};
  }
  if (key == "timer") {
    if (!v.is_object())
      return bad(path, "expected an object");
    for (const auto &[k, t] : v.items()) {
      std::string at = fmt::format("{}.{}", path, k);
      if (k != "opened" && k != "closed")
        return bad(at, "unknown member");
      auto parsed = readTime(t, at);
      if (!parsed)
        return std::unexpected(parsed.error());
      (k == "opened" ? item.TimerOpened : item.TimerClosed) = *parsed;
    }
    return {};
  }
  if (key == "children") {
    if (!v.is_array())
      return bad(path, "expected an array");
    if (!v.empty() && depth == kMaxDepth) {
      return bad(path,
                 fmt::format("items nested deeper than {} levels", kMaxDepth));
    }
    for (size_t i = 0; i < v.size(); ++i) {
      auto child = readItem(v[i], fmt::format("{}[{}]", path, i), depth + 1);
      if (!child)
        return std::unexpected(child.error());
      item.Children.push_back(std::move(*child));
    }
    return {};
  }
  return bad(path, "unknown member");
}

// Reads the item at `path`, which lies `depth` levels deep (1 for the top
// items).
Result<ExchangeItem> readItem(const ordered_json &j, const std::string &path,
                              int depth) {
  if (!j.is_object())
    return bad(path, "expected an item object");
  ExchangeItem item;
  for (const auto &[key, value] : j.items()) {
    auto read =
        readMember(item, key, value, fmt::format("{}.{}", path, key), depth);
    if (!read)
      return std::unexpected(read.error());
  }
  return item;
}

} // namespace

int Depth(const std::vector<ExchangeItem> &items) {
  int deepest = 0;
  for (const ExchangeItem &item : items)
    deepest = std::max(deepest, 1 + Depth(item.Children));
  return deepest;
}

std::string FormatRfc3339(Time t) {
  return fmt::format("{:%Y-%m-%dT%H:%M:%SZ}", t);
}

std::optional<Time> ParseRfc3339(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SSZ, every field its exact width.
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' ||
      text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
      text[19] != 'Z') {
    return std::nullopt;
  }
  auto field = [text](size_t at, size_t len) -> std::optional<int> {
    int v = 0;
    for (size_t i = at; i < at + len; ++i) {
      if (text[i] < '0' || text[i] > '9')
        return std::nullopt;
      v = v * 10 + (text[i] - '0');
    }
    return v;
  };
  auto y = field(0, 4), mo = field(5, 2), d = field(8, 2);
  auto h = field(11, 2), mi = field(14, 2), s = field(17, 2);
  if (!y || !mo || !d || !h || !mi || !s || *h > 23 || *mi > 59 || *s > 59)
    return std::nullopt;
  std::chrono::year_month_day date{std::chrono::year{*y},
                                   std::chrono::month{unsigned(*mo)},
                                   std::chrono::day{unsigned(*d)}};
  if (!date.ok())
    return std::nullopt;
  return Time{std::chrono::sys_days{date}} + std::chrono::hours{*h} +
         std::chrono::minutes{*mi} + std::chrono::seconds{*s};
}

std::string RenderExport(const std::vector<ExchangeItem> &items,
                         const WorkWeek &week) {
  ordered_json doc;
  doc["format"] = kFormatName;
  doc["version"] = kFormatVersion;
  doc["items"] = ordered_json::array();
  for (const ExchangeItem &item : items)
    doc["items"].push_back(itemJson(item, week));
  return doc.dump(2) + "\n";
}

Result<std::vector<ExchangeItem>> ParseExport(std::string_view text) {
  ordered_json doc;
  try {
    doc = ordered_json::parse(text);
  } catch (const ordered_json::exception &e) {
    return std::unexpected(
        InvalidInput(fmt::format("invalid JSON: {}", e.what())));
  }
  if (!doc.is_object())
    return bad("$", "expected an object");
  if (!doc.contains("format") || doc["format"] != kFormatName) {
    return bad("$.format", fmt::format("expected \"{}\"", kFormatName));
  }
  if (!doc.contains("version") || doc["version"] != kFormatVersion) {
    return bad("$.version", fmt::format("expected {}", kFormatVersion));
  }
  if (!doc.contains("items") || !doc["items"].is_array())
    return bad("$.items", "expected an array");
  for (const auto &[key, value] : doc.items()) {
    if (key != "format" && key != "version" && key != "items") {
      return bad(fmt::format("$.{}", key), "unknown member");
    }
  }
  std::vector<ExchangeItem> items;
  const ordered_json &list = doc["items"];
  for (size_t i = 0; i < list.size(); ++i) {
    auto item = readItem(list[i], fmt::format("$.items[{}]", i), 1);
    if (!item)
      return std::unexpected(item.error());
    items.push_back(std::move(*item));
  }
  return items;
}

} // namespace vintu::exchange
