// ParseExport: reads a document as the parser meets its values (no tree of
// the whole document is built), checking each value where it stands.
#include <fmt/format.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exchange/exchange.h"

namespace vintu::exchange {
namespace {

using nlohmann::json;

// What a value breaks, without where it stands (the reader adds the path).
std::unexpected<Error> bad(std::string_view what) {
  return std::unexpected(InvalidInput(std::string(what)));
}

Result<std::string> readString(json& v) {
  if (!v.is_string()) return bad("expected a string");
  return std::move(v.get_ref<std::string&>());
}

Result<int64_t> readInteger(const json& v) {
  if (!v.is_number_integer()) return bad("expected a whole number");
  if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
    return bad("number out of range");
  }
  return v.get<int64_t>();
}

Result<Time> readTime(const json& v) {
  if (v.is_null()) return kUnsetTime;
  if (!v.is_string()) return bad("expected an RFC 3339 UTC time or null");
  auto t = ParseRfc3339(v.get_ref<const std::string&>());
  if (!t) return bad("expected an RFC 3339 UTC time such as \"2024-05-01T09:30:00Z\"");
  return *t;
}

enum class Member {
  kUnknown,
  kTitle,
  kAlias,
  kDescription,
  kTag,
  kMessage,
  kPrio,
  kDifficulty,
  kFlags,
  kLoggedNs,
  kEstimateNs,
  kLogged,
  kEstimate,
  kTimeOpened,
  kTimeClosed,
  kCreatedAt,
  kUpdatedAt,
  kStatus,
  kCategory,
  kQueued,
  kTimer,
  kChildren,
};

// The member an item's key names: the key's length picks the few
// candidates to compare (an item has some twenty members, read 100,000
// times over in a large file).
Member memberOf(std::string_view key) {
  switch (key.size()) {
    case 3:
      if (key == "tag") return Member::kTag;
      break;
    case 4:
      if (key == "prio") return Member::kPrio;
      break;
    case 5:
      if (key == "title") return Member::kTitle;
      if (key == "alias") return Member::kAlias;
      if (key == "flags") return Member::kFlags;
      if (key == "timer") return Member::kTimer;
      break;
    case 6:
      if (key == "logged") return Member::kLogged;
      if (key == "status") return Member::kStatus;
      if (key == "queued") return Member::kQueued;
      break;
    case 7:
      if (key == "message") return Member::kMessage;
      break;
    case 8:
      if (key == "estimate") return Member::kEstimate;
      if (key == "category") return Member::kCategory;
      if (key == "children") return Member::kChildren;
      break;
    case 9:
      if (key == "logged_ns") return Member::kLoggedNs;
      break;
    case 10:
      if (key == "difficulty") return Member::kDifficulty;
      if (key == "created_at") return Member::kCreatedAt;
      if (key == "updated_at") return Member::kUpdatedAt;
      break;
    case 11:
      if (key == "description") return Member::kDescription;
      if (key == "estimate_ns") return Member::kEstimateNs;
      if (key == "time_opened") return Member::kTimeOpened;
      if (key == "time_closed") return Member::kTimeClosed;
      break;
  }
  return Member::kUnknown;
}

// The text field of `item` that the member `key` holds; none for a member
// of another kind.
std::string* textMember(ExchangeItem& item, std::string_view key) {
  TreeRecord& r = item.Record;
  switch (memberOf(key)) {
    case Member::kTitle:
      return &r.Title;
    case Member::kAlias:
      return &r.Alias;
    case Member::kDescription:
      return &r.Desc;
    case Member::kTag:
      return &r.Tag;
    case Member::kMessage:
      return &r.Message;
    default:
      return nullptr;
  }
}

// Fills `item` from its member `key` whose value `v` is a single value (for
// an object or an array, the reader passes an empty one of that kind).
// "timer" and "children" are read member by member; here only their kind is
// checked.
Result<> readMember(ExchangeItem& item, const std::string& key, json& v) {
  const Member m = memberOf(key);
  TreeRecord& r = item.Record;
  if (std::string* text = textMember(item, key)) {
    auto s = readString(v);
    if (!s) return std::unexpected(s.error());
    *text = std::move(*s);
    return {};
  }
  int64_t* number = m == Member::kPrio         ? &r.Prio
                    : m == Member::kDifficulty ? &r.Difficulty
                    : m == Member::kFlags      ? &r.Flags
                                               : nullptr;
  if (number) {
    auto n = readInteger(v);
    if (!n) return std::unexpected(n.error());
    if (*n < 0) return bad("out of range: expected 0 or more");
    *number = *n;
    return {};
  }
  Duration* span = m == Member::kLoggedNs     ? &r.Logged
                   : m == Member::kEstimateNs ? &r.Estimate
                                              : nullptr;
  if (span) {
    auto n = readInteger(v);
    if (!n) return std::unexpected(n.error());
    *span = Duration{*n};
    return {};
  }
  if (m == Member::kLogged || m == Member::kEstimate) {
    if (!v.is_string()) return bad("expected a string");  // for the reader: ns are read
    return {};
  }
  Time* time = m == Member::kTimeOpened   ? &r.TimeOpened
               : m == Member::kTimeClosed ? &r.TimeClosed
               : m == Member::kCreatedAt  ? &r.CreatedAt
               : m == Member::kUpdatedAt  ? &r.UpdatedAt
                                          : nullptr;
  if (time) {
    auto t = readTime(v);
    if (!t) return std::unexpected(t.error());
    *time = *t;
    return {};
  }
  if (m == Member::kStatus) {
    if (!v.is_string()) return bad("expected a string");
    r.Status = ParseStatus(v.get_ref<const std::string&>());
    if (ToString(r.Status) != v.get_ref<const std::string&>()) {
      return bad("expected one of Todo, Doing, Done, MissingStatus");
    }
    return {};
  }
  if (m == Member::kCategory) {
    if (!v.is_string()) return bad("expected a string");
    r.Category = ParseCategory(v.get_ref<const std::string&>());
    if (ToString(r.Category) != v.get_ref<const std::string&>()) {
      return bad("expected one of Research, Planning, Execution, Communication, MissingCat");
    }
    return {};
  }
  if (m == Member::kQueued) {
    if (!v.is_boolean()) return bad("expected true or false");
    item.Queued = v.get<bool>();
    return {};
  }
  if (m == Member::kTimer) return v.is_object() ? Result<>() : bad("expected an object");
  if (m == Member::kChildren) return v.is_array() ? Result<>() : bad("expected an array");
  return bad("unknown member");
}

// The parser's events, checked against the format. Each open object or
// array is a frame; the path of a value is read off the frames.
class Reader : public nlohmann::json_sax<json> {
 public:
  enum class Kind { kDocument, kItems, kItem, kTimer, kChildren };

  // The items read; valid when the parse succeeded.
  std::vector<ExchangeItem>& items() { return items_; }
  // Why the document was refused.
  const Error& error() const { return error_; }
  // After the parse: what the document lacks ("$.format: ..."), if anything.
  Result<> CheckComplete() const {
    auto lacks = [](std::string_view at, std::string_view what) {
      return std::unexpected(InvalidInput(fmt::format("{}: {}", at, what)));
    };
    if (!saw_format_) return lacks("$.format", fmt::format("expected \"{}\"", kFormatName));
    if (!saw_version_) return lacks("$.version", fmt::format("expected {}", kFormatVersion));
    if (!saw_items_) return lacks("$.items", "expected an array");
    return {};
  }

  bool null() override {
    json v;
    return value(v);
  }
  bool boolean(bool b) override {
    json v = b;
    return value(v);
  }
  bool number_integer(number_integer_t n) override {
    json v = n;
    return value(v);
  }
  bool number_unsigned(number_unsigned_t n) override {
    json v = n;
    return value(v);
  }
  bool number_float(number_float_t x, const string_t&) override {
    json v = x;
    return value(v);
  }
  bool string(string_t& s) override {
    // The texts of an item, most of what a document holds, go straight to
    // their fields.
    if (!frames_.empty() && frames_.back().kind == Kind::kItem) {
      if (std::string* text = textMember(*frames_.back().item, frames_.back().key)) {
        *text = std::move(s);
        return true;
      }
    }
    json v = std::move(s);
    return value(v);
  }
  bool binary(binary_t&) override {
    json v = json::array();
    return value(v);
  }

  bool start_object(std::size_t) override {
    if (frames_.empty()) {
      frames_.emplace_back(Kind::kDocument);
      return true;
    }
    Frame& top = frames_.back();
    if (top.kind == Kind::kItems || top.kind == Kind::kChildren) return startItem(top);
    if (top.kind == Kind::kItem && top.key == "timer") {
      frames_.emplace_back(Kind::kTimer, top.item);
      return true;
    }
    json v = json::object();  // an object where a value of another kind belongs
    return value(v) && refuse(path(), "expected a single value");
  }
  bool key(string_t& k) override {
    Frame& top = frames_.back();
    top.key = std::move(k);
    return true;
  }
  bool end_object() override {
    frames_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override {
    if (frames_.empty()) return refuse("$", "expected an object");
    Frame& top = frames_.back();
    if (top.kind == Kind::kDocument && top.key == "items") {
      saw_items_ = true;
      frames_.emplace_back(Kind::kItems);
      return true;
    }
    if (top.kind == Kind::kItem && top.key == "children") {
      frames_.emplace_back(Kind::kChildren, top.item, top.depth);
      return true;
    }
    json v = json::array();  // an array where a value of another kind belongs
    return value(v) && refuse(path(), "expected a single value");
  }
  bool end_array() override {
    frames_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    error_ = InvalidInput(fmt::format("invalid JSON: {}", e.what()));
    return false;
  }

 private:
  struct Frame {
    explicit Frame(Kind k, ExchangeItem* i = nullptr, int d = 0) : kind(k), item(i), depth(d) {}
    Kind kind;
    ExchangeItem* item = nullptr;  // the item of kItem and kTimer, the parent of kChildren
    int depth = 0;                 // of the item (kItem) or of the parent (kChildren)
    std::string key;               // an object's member being read
    int64_t count = 0;             // an array's elements begun
  };

  // Begins an item in the array `top`.
  bool startItem(Frame& top) {
    if (top.kind == Kind::kChildren && top.depth == kMaxDepth) {  // named: the array
      return refuse(path(), fmt::format("items nested deeper than {} levels", kMaxDepth));
    }
    ++top.count;
    std::vector<ExchangeItem>& list = top.kind == Kind::kItems ? items_ : top.item->Children;
    list.emplace_back();
    const int depth = top.kind == Kind::kItems ? 1 : top.depth + 1;
    frames_.emplace_back(Kind::kItem, &list.back(), depth);
    return true;
  }

  // A single value (or, for a misplaced object or array, an empty one) at
  // the current place.
  bool value(json& v) {
    if (frames_.empty()) return refuse("$", "expected an object");
    Frame& top = frames_.back();
    switch (top.kind) {
      case Kind::kDocument:
        if (top.key == "format") {
          saw_format_ = true;
          if (v != kFormatName) return refuse(path(), fmt::format("expected \"{}\"", kFormatName));
        } else if (top.key == "version") {
          saw_version_ = true;
          if (v != kFormatVersion)
            return refuse(path(), fmt::format("expected {}", kFormatVersion));
        } else if (top.key == "items") {
          return refuse(path(), "expected an array");
        } else {
          return refuse(path(), "unknown member");
        }
        return true;
      case Kind::kItems:
      case Kind::kChildren:
        ++top.count;
        return refuse(path(), "expected an item object");
      case Kind::kItem: {
        auto read = readMember(*top.item, top.key, v);
        return read ? true : refuse(path(), read.error().text);
      }
      case Kind::kTimer: {
        if (top.key != "opened" && top.key != "closed") return refuse(path(), "unknown member");
        auto t = readTime(v);
        if (!t) return refuse(path(), t.error().text);
        (top.key == "opened" ? top.item->TimerOpened : top.item->TimerClosed) = *t;
        return true;
      }
    }
    return true;
  }

  // "$.items[0].children[1].status": the member or element being read (an
  // array whose first element is not begun is named itself).
  std::string path() const {
    std::string at = "$";
    for (const Frame& f : frames_) {
      if (f.kind != Kind::kItems && f.kind != Kind::kChildren) {
        at += "." + f.key;
      } else if (f.count > 0) {
        at += fmt::format("[{}]", f.count - 1);
      }
    }
    return at;
  }

  bool refuse(const std::string& at, std::string_view what) {
    error_ = InvalidInput(fmt::format("{}: {}", at, what));
    return false;
  }

  std::vector<Frame> frames_;
  std::vector<ExchangeItem> items_;
  Error error_;
  bool saw_format_ = false;
  bool saw_version_ = false;
  bool saw_items_ = false;
};

}  // namespace

Result<std::vector<ExchangeItem>> ParseExport(std::string_view text) {
  Reader reader;
  bool parsed = false;
  try {
    parsed = json::sax_parse(text.begin(), text.end(), &reader);
  } catch (const json::exception& e) {
    return std::unexpected(InvalidInput(fmt::format("invalid JSON: {}", e.what())));
  }
  if (!parsed) return std::unexpected(reader.error());
  auto complete = reader.CheckComplete();
  if (!complete) return std::unexpected(complete.error());
  return std::move(reader.items());
}

}  // namespace vintu::exchange
