#include "exchange/exchange.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <iterator>

#include "parsers/duration_parser.h"

namespace vintu::exchange {
namespace {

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
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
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

}  // namespace vintu::exchange
