#include "exchange/exchange.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <nlohmann/json.hpp>

#include "parsers/duration_parser.h"

namespace vintu::exchange {
namespace {

using nlohmann::ordered_json;

constexpr char kFormatName[] = "vintu-export";

// Writing a document: the members of each object one to a line, indented by
// two spaces a level, as a JSON library prints with an indent of 2.

// `text` as a JSON string: quotes, backslashes and control characters
// escaped; a byte that does not belong to valid UTF-8 becomes U+FFFD, so the
// document is always valid JSON.
void appendString(std::string& out, std::string_view text) {
  out += '"';
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20) {
            out += fmt::format("\\u{:04x}", c);
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    // A lead byte and its continuation bytes, with no overlong form, no
    // surrogate and nothing above U+10FFFF.
    size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    bool valid = len > 0 && c <= 0xF4 && i + len <= text.size();
    for (size_t k = 1; valid && k < len; ++k) {
      valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    }
    if (valid && len >= 3) {
      unsigned char next = static_cast<unsigned char>(text[i + 1]);
      valid = !(c == 0xE0 && next < 0xA0) && !(c == 0xED && next >= 0xA0) &&
              !(c == 0xF0 && next < 0x90) && !(c == 0xF4 && next >= 0x90);
    }
    if (!valid) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    out.append(text.substr(i, len));
    i += len;
  }
  out += '"';
}

// The members of an object at `level` (0 for the document): each on a line
// of its own indented by 2 * level + 2 spaces, the closing brace by 2 * level.
class ObjectWriter {
 public:
  ObjectWriter(std::string& out, int level) : out_(out), indent_(2 * level + 2, ' ') {}
  template <class WriteValue>
  void Member(std::string_view key, WriteValue value) {
    out_ += first_ ? "\n" : ",\n";
    first_ = false;
    out_ += indent_;
    appendString(out_, key);
    out_ += ": ";
    value();
  }
  void Text(std::string_view key, std::string_view text) {
    Member(key, [&] { appendString(out_, text); });
  }
  void Number(std::string_view key, int64_t n) {
    Member(key, [&] { fmt::format_to(std::back_inserter(out_), "{}", n); });
  }
  void TimeOrNull(std::string_view key, Time t) {
    Member(key, [&] {
      if (IsUnset(t)) {
        out_ += "null";
      } else {
        appendString(out_, FormatRfc3339(t));
      }
    });
  }
  // Closes the object opened at `level`.
  void Close() {
    out_ += '\n';
    out_.append(indent_.size() - 2, ' ');
    out_ += '}';
  }

 private:
  std::string& out_;
  std::string indent_;
  bool first_ = true;
};

void appendItem(std::string& out, const ExchangeItem& item, int level, const WorkWeek& week);

// The array of `items` as the value of a member of an object at `level`;
// "[]" when empty.
void appendItems(std::string& out, const std::vector<ExchangeItem>& items, int level,
                 const WorkWeek& week) {
  if (items.empty()) {
    out += "[]";
    return;
  }
  out += '[';
  const std::string indent(2 * level + 4, ' ');
  for (size_t i = 0; i < items.size(); ++i) {
    out += i == 0 ? "\n" : ",\n";
    out += indent;
    appendItem(out, items[i], level + 2, week);
  }
  out += '\n';
  out.append(indent.size() - 2, ' ');
  out += ']';
}

void appendItem(std::string& out, const ExchangeItem& item, int level, const WorkWeek& week) {
  const TreeRecord& r = item.Record;
  auto duration = [&week](Duration d) {
    return parsers::Duration2EnhancedDuration(d, week.DaysPerWeek, week.HoursPerDay).String();
  };
  out += '{';
  ObjectWriter o(out, level);
  o.Text("title", r.Title);
  o.Text("alias", r.Alias);
  o.Text("description", r.Desc);
  o.Text("status", ToString(r.Status));
  o.Text("category", ToString(r.Category));
  o.Text("tag", r.Tag);
  o.Text("message", r.Message);
  o.Number("prio", r.Prio);
  o.Number("difficulty", r.Difficulty);
  o.Number("flags", r.Flags);
  o.Number("logged_ns", r.Logged.count());
  o.Text("logged", duration(r.Logged));
  o.Number("estimate_ns", r.Estimate.count());
  o.Text("estimate", duration(r.Estimate));
  o.TimeOrNull("time_opened", r.TimeOpened);
  o.TimeOrNull("time_closed", r.TimeClosed);
  o.TimeOrNull("created_at", r.CreatedAt);
  o.TimeOrNull("updated_at", r.UpdatedAt);
  o.Member("timer", [&] {
    out += '{';
    ObjectWriter timer(out, level + 1);
    timer.TimeOrNull("opened", item.TimerOpened);
    timer.TimeOrNull("closed", item.TimerClosed);
    timer.Close();
  });
  o.Member("queued", [&] { out += item.Queued ? "true" : "false"; });
  o.Member("children", [&] { appendItems(out, item.Children, level, week); });
  o.Close();
}

// Reading a document: each function reads the value at `path` or fails
// naming it.
std::unexpected<Error> bad(const std::string& path, std::string_view what) {
  return std::unexpected(InvalidInput(fmt::format("{}: {}", path, what)));
}

Result<std::string> readString(const ordered_json& j, const std::string& path) {
  if (!j.is_string()) return bad(path, "expected a string");
  return j.get<std::string>();
}

Result<int64_t> readInteger(const ordered_json& j, const std::string& path) {
  if (!j.is_number_integer()) return bad(path, "expected a whole number");
  if (j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
    return bad(path, "number out of range");
  }
  return j.get<int64_t>();
}

Result<Time> readTime(const ordered_json& j, const std::string& path) {
  if (j.is_null()) return kUnsetTime;
  if (!j.is_string()) return bad(path, "expected an RFC 3339 UTC time or null");
  auto t = ParseRfc3339(j.get<std::string>());
  if (!t) return bad(path, "expected an RFC 3339 UTC time such as \"2024-05-01T09:30:00Z\"");
  return *t;
}

Result<ExchangeItem> readItem(const ordered_json& j, const std::string& path, int depth);

// Fills `item` from the member `key` of an item object.
Result<> readMember(ExchangeItem& item, const std::string& key, const ordered_json& v,
                    const std::string& path, int depth) {
  TreeRecord& r = item.Record;
  std::string* text = key == "title"         ? &r.Title
                      : key == "alias"       ? &r.Alias
                      : key == "description" ? &r.Desc
                      : key == "tag"         ? &r.Tag
                      : key == "message"     ? &r.Message
                                             : nullptr;
  if (text) {
    auto s = readString(v, path);
    if (!s) return std::unexpected(s.error());
    *text = std::move(*s);
    return {};
  }
  int64_t* number = key == "prio"         ? &r.Prio
                    : key == "difficulty" ? &r.Difficulty
                    : key == "flags"      ? &r.Flags
                                          : nullptr;
  if (number) {
    auto n = readInteger(v, path);
    if (!n) return std::unexpected(n.error());
    if (*n < 0) return bad(path, "out of range: expected 0 or more");
    *number = *n;
    return {};
  }
  Duration* span = key == "logged_ns" ? &r.Logged : key == "estimate_ns" ? &r.Estimate : nullptr;
  if (span) {
    auto n = readInteger(v, path);
    if (!n) return std::unexpected(n.error());
    *span = Duration{*n};
    return {};
  }
  if (key == "logged" || key == "estimate") {
    auto s = readString(v, path);  // informative: the nanosecond count is read
    if (!s) return std::unexpected(s.error());
    return {};
  }
  Time* time = key == "time_opened"   ? &r.TimeOpened
               : key == "time_closed" ? &r.TimeClosed
               : key == "created_at"  ? &r.CreatedAt
               : key == "updated_at"  ? &r.UpdatedAt
                                      : nullptr;
  if (time) {
    auto t = readTime(v, path);
    if (!t) return std::unexpected(t.error());
    *time = *t;
    return {};
  }
  if (key == "status" || key == "category") {
    auto s = readString(v, path);
    if (!s) return std::unexpected(s.error());
    if (key == "status") {
      r.Status = ParseStatus(*s);
      if (ToString(r.Status) != *s) {
        return bad(path, "expected one of Todo, Doing, Done, MissingStatus");
      }
    } else {
      r.Category = ParseCategory(*s);
      if (ToString(r.Category) != *s) {
        return bad(path,
                   "expected one of Research, Planning, Execution, "
                   "Communication, MissingCat");
      }
    }
    return {};
  }
  if (key == "queued") {
    if (!v.is_boolean()) return bad(path, "expected true or false");
    item.Queued = v.get<bool>();
    return {};
  }
  if (key == "timer") {
    if (!v.is_object()) return bad(path, "expected an object");
    for (const auto& [k, t] : v.items()) {
      std::string at = fmt::format("{}.{}", path, k);
      if (k != "opened" && k != "closed") return bad(at, "unknown member");
      auto parsed = readTime(t, at);
      if (!parsed) return std::unexpected(parsed.error());
      (k == "opened" ? item.TimerOpened : item.TimerClosed) = *parsed;
    }
    return {};
  }
  if (key == "children") {
    if (!v.is_array()) return bad(path, "expected an array");
    if (!v.empty() && depth == kMaxDepth) {
      return bad(path, fmt::format("items nested deeper than {} levels", kMaxDepth));
    }
    for (size_t i = 0; i < v.size(); ++i) {
      auto child = readItem(v[i], fmt::format("{}[{}]", path, i), depth + 1);
      if (!child) return std::unexpected(child.error());
      item.Children.push_back(std::move(*child));
    }
    return {};
  }
  return bad(path, "unknown member");
}

// Reads the item at `path`, which lies `depth` levels deep (1 for the top
// items).
Result<ExchangeItem> readItem(const ordered_json& j, const std::string& path, int depth) {
  if (!j.is_object()) return bad(path, "expected an item object");
  ExchangeItem item;
  for (const auto& [key, value] : j.items()) {
    auto read = readMember(item, key, value, fmt::format("{}.{}", path, key), depth);
    if (!read) return std::unexpected(read.error());
  }
  return item;
}

}  // namespace

int64_t Count(const std::vector<ExchangeItem>& items) {
  int64_t n = static_cast<int64_t>(items.size());
  for (const ExchangeItem& item : items) n += Count(item.Children);
  return n;
}

int Depth(const std::vector<ExchangeItem>& items) {
  int deepest = 0;
  for (const ExchangeItem& item : items) deepest = std::max(deepest, 1 + Depth(item.Children));
  return deepest;
}

std::string FormatRfc3339(Time t) { return fmt::format("{:%Y-%m-%dT%H:%M:%SZ}", t); }

std::optional<Time> ParseRfc3339(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SSZ, every field its exact width.
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z') {
    return std::nullopt;
  }
  auto field = [text](size_t at, size_t len) -> std::optional<int> {
    int v = 0;
    for (size_t i = at; i < at + len; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      v = v * 10 + (text[i] - '0');
    }
    return v;
  };
  auto y = field(0, 4), mo = field(5, 2), d = field(8, 2);
  auto h = field(11, 2), mi = field(14, 2), s = field(17, 2);
  if (!y || !mo || !d || !h || !mi || !s || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;
  std::chrono::year_month_day date{std::chrono::year{*y}, std::chrono::month{unsigned(*mo)},
                                   std::chrono::day{unsigned(*d)}};
  if (!date.ok()) return std::nullopt;
  return Time{std::chrono::sys_days{date}} + std::chrono::hours{*h} + std::chrono::minutes{*mi} +
         std::chrono::seconds{*s};
}

std::string RenderExport(const std::vector<ExchangeItem>& items, const WorkWeek& week) {
  std::string out;
  out.reserve(1024 * static_cast<size_t>(Count(items)));  // most items take less
  out += '{';
  ObjectWriter doc(out, 0);
  doc.Text("format", kFormatName);
  doc.Number("version", kFormatVersion);
  doc.Member("items", [&] { appendItems(out, items, 0, week); });
  doc.Close();
  out += '\n';
  return out;
}

Result<std::vector<ExchangeItem>> ParseExport(std::string_view text) {
  ordered_json doc;
  try {
    doc = ordered_json::parse(text);
  } catch (const ordered_json::exception& e) {
    return std::unexpected(InvalidInput(fmt::format("invalid JSON: {}", e.what())));
  }
  if (!doc.is_object()) return bad("$", "expected an object");
  if (!doc.contains("format") || doc["format"] != kFormatName) {
    return bad("$.format", fmt::format("expected \"{}\"", kFormatName));
  }
  if (!doc.contains("version") || doc["version"] != kFormatVersion) {
    return bad("$.version", fmt::format("expected {}", kFormatVersion));
  }
  if (!doc.contains("items") || !doc["items"].is_array())
    return bad("$.items", "expected an array");
  for (const auto& [key, value] : doc.items()) {
    if (key != "format" && key != "version" && key != "items") {
      return bad(fmt::format("$.{}", key), "unknown member");
    }
  }
  std::vector<ExchangeItem> items;
  const ordered_json& list = doc["items"];
  for (size_t i = 0; i < list.size(); ++i) {
    auto item = readItem(list[i], fmt::format("$.items[{}]", i), 1);
    if (!item) return std::unexpected(item.error());
    items.push_back(std::move(*item));
  }
  return items;
}

}  // namespace vintu::exchange
