#include "exchange/exchange.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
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
    // A run of bytes written as they are, appended at once.
    size_t plain = i;
    while (plain < text.size()) {
      unsigned char b = static_cast<unsigned char>(text[plain]);
      if (b < 0x20 || b >= 0x80 || b == '"' || b == '\\') break;
      ++plain;
    }
    if (plain > i) {
      out.append(text.substr(i, plain - i));
      i = plain;
      continue;
    }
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

// FormatRfc3339(t) appended to `out`; the digits are written by hand for
// the years 0 to 9999 (no character needs escaping).
void appendRfc3339(std::string& out, Time t) {
  using namespace std::chrono;
  const sys_days day = floor<days>(t);
  const year_month_day date{day};
  const int y = static_cast<int>(date.year());
  if (y < 0 || y > 9999) {
    fmt::format_to(std::back_inserter(out), "{:%Y-%m-%dT%H:%M:%SZ}", t);
    return;
  }
  const hh_mm_ss<seconds> clock{t - day};
  char text[20];
  auto put = [&text](int at, int digits, int value) {
    for (int i = at + digits - 1; i >= at; --i, value /= 10)
      text[i] = static_cast<char>('0' + value % 10);
  };
  put(0, 4, y);
  text[4] = '-';
  put(5, 2, static_cast<int>(static_cast<unsigned>(date.month())));
  text[7] = '-';
  put(8, 2, static_cast<int>(static_cast<unsigned>(date.day())));
  text[10] = 'T';
  put(11, 2, static_cast<int>(clock.hours().count()));
  text[13] = ':';
  put(14, 2, static_cast<int>(clock.minutes().count()));
  text[16] = ':';
  put(17, 2, static_cast<int>(clock.seconds().count()));
  text[19] = 'Z';
  out.append(text, sizeof text);
}

// The members of an object at `level` (0 for the document): each on a line
// of its own indented by 2 * level + 2 spaces, the closing brace by 2 * level.
class ObjectWriter {
 public:
  ObjectWriter(std::string& out, int level) : out_(out), indent_(2 * level + 2, ' ') {}
  // `key` is one of the format's member names, which need no escaping.
  template <class WriteValue>
  void Member(std::string_view key, WriteValue value) {
    if (first_) {
      out_ += '\n';
      first_ = false;
    } else {
      out_.append(",\n", 2);
    }
    out_.append(indent_);
    out_ += '"';
    out_.append(key);
    out_.append("\": ", 3);
    value();
  }
  void Text(std::string_view key, std::string_view text) {
    Member(key, [&] { appendString(out_, text); });
  }
  void Number(std::string_view key, int64_t n) {
    Member(key, [&] {
      char digits[24];
      const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
      out_.append(digits, static_cast<size_t>(end - digits));
    });
  }
  void TimeOrNull(std::string_view key, Time t) {
    Member(key, [&] {
      if (IsUnset(t)) {
        out_ += "null";
      } else {
        out_ += '"';
        appendRfc3339(out_, t);
        out_ += '"';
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

// The members of `item` (an object at `level`) up to the key of
// "children": the writer adds the children and closes the object.
void appendItemHead(std::string& out, const TreeRecord& r, const ItemExtras& item, int level,
                    const WorkWeek& week) {
  out += '{';
  ObjectWriter o(out, level);
  auto duration = [&](std::string_view key, Duration d) {
    o.Member(key, [&] {
      out += '"';
      parsers::Duration2EnhancedDuration(d, week.DaysPerWeek, week.HoursPerDay).AppendTo(out);
      out += '"';
    });
  };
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
  duration("logged", r.Logged);
  o.Number("estimate_ns", r.Estimate.count());
  duration("estimate", r.Estimate);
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
  o.Member("children", [] {});
}

void appendIndent(std::string& out, int spaces) { out.append(static_cast<size_t>(spaces), ' '); }

// Adds `items` and their subtrees to `writer`, the top ones at `depth`.
Result<> addAll(ExportWriter& writer, const std::vector<ExchangeItem>& items, int depth) {
  for (const ExchangeItem& item : items) {
    auto added = writer.Add(item, depth);
    if (!added) return added;
    auto children = addAll(writer, item.Children, depth + 1);
    if (!children) return children;
  }
  return {};
}

}  // namespace

int64_t Count(const std::vector<ExchangeItem>& items) {
  int64_t n = static_cast<int64_t>(items.size());
  for (const ExchangeItem& item : items) n += Count(item.Children);
  return n;
}

std::string FormatRfc3339(Time t) {
  std::string text;
  appendRfc3339(text, t);
  return text;
}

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

ExportWriter::ExportWriter(const WorkWeek& week, Sink sink) : week_(week), sink_(std::move(sink)) {
  out_.reserve(kChunkBytes + kChunkBytes / 4);
  out_ += '{';
  ObjectWriter doc(out_, 0);
  doc.Text("format", kFormatName);
  doc.Number("version", kFormatVersion);
  doc.Member("items", [] {});
  started_.push_back(false);
}

// An item at depth d is an object at level 2 * d: its members are indented
// by 4 * d + 2 spaces, its brace and the elements of the array holding it by
// 4 * d, that array's closing bracket by 4 * d - 2.
Result<> ExportWriter::Add(const ExchangeItem& item, int depth) {
  return Add(item.Record, {.Depth = depth,
                           .TimerOpened = item.TimerOpened,
                           .TimerClosed = item.TimerClosed,
                           .Queued = item.Queued});
}

Result<> ExportWriter::Add(const TreeRecord& record, const ItemExtras& extras) {
  const int depth = extras.Depth;
  if (error_) return std::unexpected(*error_);
  if (depth < 1 || depth > open_ + 1) {
    return Fail(fmt::format("export: an item at depth {} after depth {}", depth, open_));
  }
  while (open_ >= depth) closeItem();
  out_ += started_[static_cast<size_t>(depth - 1)] ? ",\n" : "[\n";
  started_[static_cast<size_t>(depth - 1)] = true;
  appendIndent(out_, 4 * depth);
  appendItemHead(out_, record, extras, 2 * depth, week_);
  open_ = depth;
  started_.resize(static_cast<size_t>(depth) + 1);
  started_.back() = false;
  if (out_.size() >= kChunkBytes) return flush();
  return {};
}

Result<> ExportWriter::Finish() {
  if (error_) return std::unexpected(*error_);
  while (open_ > 0) closeItem();
  out_ += started_[0] ? "\n  ]" : "[]";
  out_ += "\n}\n";
  return flush();
}

void ExportWriter::closeItem() {
  if (started_[static_cast<size_t>(open_)]) {
    out_ += '\n';
    appendIndent(out_, 4 * open_ + 2);
    out_ += ']';
  } else {
    out_ += "[]";
  }
  out_ += '\n';
  appendIndent(out_, 4 * open_);
  out_ += '}';
  --open_;
}

Result<> ExportWriter::flush() {
  auto written = sink_(out_);
  out_.clear();
  if (!written) error_ = written.error();
  return written;
}

std::string RenderExport(const std::vector<ExchangeItem>& items, const WorkWeek& week) {
  std::string text;
  ExportWriter writer(week, [&text](std::string_view piece) -> Result<> {
    text += piece;
    return {};
  });
  // The sink never fails, and the items nest as Add requires.
  if (addAll(writer, items, 1)) (void)writer.Finish();
  return text;
}

std::string RenderExport(const ItemList& items, const WorkWeek& week) {
  std::string text;
  ExportWriter writer(week, [&text](std::string_view piece) -> Result<> {
    text += piece;
    return {};
  });
  // The sink never fails; items out of place end the text early.
  for (size_t i = 0; i < items.Records.size(); ++i) {
    if (!writer.Add(items.Records[i], items.Extras[i])) return text;
  }
  (void)writer.Finish();
  return text;
}

}  // namespace vintu::exchange
