// ParseExport: reads a document as its values come (no tree of the whole
// document is built), checking each value where it stands. The quick reader
// of json_events.h reads it; what that reader does not take is read again
// from the start by the JSON library's parser, which names what is wrong.
#include <fmt/format.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exchange/exchange.h"
#include "exchange/exchange_internal.h"
#include "exchange/json_events.h"
#include "fileio/fileio.h"

namespace vintu::exchange {
namespace {

using nlohmann::json;

// A value as the reader checks it: a single value, or the kind of an object
// or array standing where a single value belongs.
struct Value {
  enum class Kind { kNull, kBoolean, kInteger, kUnsigned, kFloat, kString, kObject, kArray };
  Kind kind = Kind::kNull;
  bool boolean = false;
  int64_t integer = 0;
  uint64_t whole = 0;   // kUnsigned
  double number = 0;    // kFloat
  std::string* text = nullptr;  // kString

  bool IsString() const { return kind == Kind::kString; }
  // Equal to the whole number `n`, as JSON compares numbers.
  bool Equals(int64_t n) const {
    return (kind == Kind::kInteger && integer == n) ||
           (kind == Kind::kUnsigned && n >= 0 && whole == static_cast<uint64_t>(n)) ||
           (kind == Kind::kFloat && number == static_cast<double>(n));
  }
  bool Equals(std::string_view s) const { return IsString() && *text == s; }
};

// What a value breaks, without where it stands (the reader adds the path).
std::unexpected<Error> bad(std::string_view what) {
  return std::unexpected(InvalidInput(std::string(what)));
}

Result<std::string> readString(const Value& v) {
  if (!v.IsString()) return bad("expected a string");
  return std::move(*v.text);
}

Result<int64_t> readInteger(const Value& v) {
  if (v.kind == Value::Kind::kInteger) return v.integer;
  if (v.kind != Value::Kind::kUnsigned) return bad("expected a whole number");
  if (v.whole > static_cast<uint64_t>(INT64_MAX)) return bad("number out of range");
  return static_cast<int64_t>(v.whole);
}

Result<Time> readTime(const Value& v) {
  if (v.kind == Value::Kind::kNull) return kUnsetTime;
  if (!v.IsString()) return bad("expected an RFC 3339 UTC time or null");
  auto t = ParseRfc3339(*v.text);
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

// The text field of the record `r` that the member `key` holds; none for a
// member of another kind.
std::string* textMember(TreeRecord& r, std::string_view key) {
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

// Fills an item (its record `r`, its extras `item`) from its member `key`
// whose value `v` is a single value (for
// an object or an array, the reader passes an empty one of that kind).
// "timer" and "children" are read member by member; here only their kind is
// checked.
Result<> readMember(TreeRecord& r, ItemExtras& item, const std::string& key, const Value& v) {
  const Member m = memberOf(key);
  if (std::string* text = textMember(r, key)) {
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
    if (!v.IsString()) return bad("expected a string");  // for the reader: ns are read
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
    if (!v.IsString()) return bad("expected a string");
    r.Status = ParseStatus(*v.text);
    if (ToString(r.Status) != *v.text) {
      return bad("expected one of Todo, Doing, Done, MissingStatus");
    }
    return {};
  }
  if (m == Member::kCategory) {
    if (!v.IsString()) return bad("expected a string");
    r.Category = ParseCategory(*v.text);
    if (ToString(r.Category) != *v.text) {
      return bad("expected one of Research, Planning, Execution, Communication, MissingCat");
    }
    return {};
  }
  if (m == Member::kQueued) {
    if (v.kind != Value::Kind::kBoolean) return bad("expected true or false");
    item.Queued = v.boolean;
    return {};
  }
  if (m == Member::kTimer) {
    return v.kind == Value::Kind::kObject ? Result<>() : bad("expected an object");
  }
  if (m == Member::kChildren) {
    return v.kind == Value::Kind::kArray ? Result<>() : bad("expected an array");
  }
  return bad("unknown member");
}

// The fewest bytes the export writer writes for an item (its members' names
// alone take some 250).
constexpr size_t kLeastItemBytes = 512;

// The events of a document, checked against the format. Each open object or
// array is a frame; the path of a value is read off the frames.
class Reader : public JsonHandler {
 public:
  enum class Kind { kDocument, kItems, kItem, kTimer, kChildren };

  // Expects a document of about `bytes`: room for as many items as it
  // could hold is reserved (address space only, until they come).
  void Expect(size_t bytes) {
    list_.Records.reserve(bytes / kLeastItemBytes);
    list_.Extras.reserve(bytes / kLeastItemBytes);
    fileio::PreferHugePages(list_.Records.data(),
                            list_.Records.capacity() * sizeof(list_.Records[0]));
    fileio::PreferHugePages(list_.Extras.data(), list_.Extras.capacity() * sizeof(list_.Extras[0]));
  }
  // The items read; valid when the reading succeeded.
  ItemList& items() { return list_; }
  // Why the document was refused.
  const Error& error() const { return error_; }
  // Refuses the document as not JSON: `what` is the parser's text.
  bool Malformed(std::string_view what) {
    error_ = InvalidInput(fmt::format("invalid JSON: {}", what));
    return false;
  }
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

  bool Null() override { return value({}); }
  bool Boolean(bool b) override { return value({.kind = Value::Kind::kBoolean, .boolean = b}); }
  bool Integer(int64_t n) override { return value({.kind = Value::Kind::kInteger, .integer = n}); }
  bool Unsigned(uint64_t n) override { return value({.kind = Value::Kind::kUnsigned, .whole = n}); }
  bool Float(double x) override { return value({.kind = Value::Kind::kFloat, .number = x}); }
  // Binary data (never met in JSON text), taken as an array value.
  bool Binary() { return value({.kind = Value::Kind::kArray}); }
  bool String(std::string& s) override {
    // The texts of an item, most of what a document holds, go straight to
    // their fields.
    if (!frames_.empty() && frames_.back().kind == Kind::kItem) {
      if (std::string* text = textMember(list_.Records[frames_.back().item], frames_.back().key)) {
        *text = std::move(s);
        return true;
      }
    }
    return value({.kind = Value::Kind::kString, .text = &s});
  }

  bool StartObject() override {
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
    // An object where a value of another kind belongs.
    return value({.kind = Value::Kind::kObject}) && refuse(path(), "expected a single value");
  }
  bool Key(std::string& k) override {
    Frame& top = frames_.back();
    top.key = std::move(k);
    return true;
  }
  bool EndObject() override {
    frames_.pop_back();
    return true;
  }
  bool StartArray() override {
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
    // An array where a value of another kind belongs.
    return value({.kind = Value::Kind::kArray}) && refuse(path(), "expected a single value");
  }
  bool EndArray() override {
    frames_.pop_back();
    return true;
  }

 private:
  struct Frame {
    explicit Frame(Kind k, size_t i = 0, int d = 0) : kind(k), item(i), depth(d) {}
    Kind kind;
    size_t item = 0;  // the index of the item of kItem and kTimer, of the parent of kChildren
    int depth = 0;    // of the item (kItem) or of the parent (kChildren)
    std::string key;               // an object's member being read
    int64_t count = 0;             // an array's elements begun
  };

  // Begins an item in the array `top`.
  bool startItem(Frame& top) {
    if (top.kind == Kind::kChildren && top.depth == kMaxDepth) {  // named: the array
      return refuse(path(), fmt::format("items nested deeper than {} levels", kMaxDepth));
    }
    ++top.count;
    const int depth = top.kind == Kind::kItems ? 1 : top.depth + 1;
    list_.Records.emplace_back();
    list_.Extras.push_back({.Depth = depth});
    frames_.emplace_back(Kind::kItem, list_.Records.size() - 1, depth);
    return true;
  }

  // A single value (or, for a misplaced object or array, an empty one) at
  // the current place.
  bool value(const Value& v) {
    if (frames_.empty()) return refuse("$", "expected an object");
    Frame& top = frames_.back();
    switch (top.kind) {
      case Kind::kDocument:
        if (top.key == "format") {
          saw_format_ = true;
          if (!v.Equals(kFormatName)) return refuse(path(), fmt::format("expected \"{}\"", kFormatName));
        } else if (top.key == "version") {
          saw_version_ = true;
          if (!v.Equals(kFormatVersion))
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
        auto read = readMember(list_.Records[top.item], list_.Extras[top.item], top.key, v);
        return read ? true : refuse(path(), read.error().text);
      }
      case Kind::kTimer: {
        if (top.key != "opened" && top.key != "closed") return refuse(path(), "unknown member");
        auto t = readTime(v);
        if (!t) return refuse(path(), t.error().text);
        ItemExtras& extras = list_.Extras[top.item];
        (top.key == "opened" ? extras.TimerOpened : extras.TimerClosed) = *t;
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
  ItemList list_;
  Error error_;
  bool saw_format_ = false;
  bool saw_version_ = false;
  bool saw_items_ = false;
};

// The JSON library's parser events, handed to a JsonHandler; its errors
// refuse the document as not JSON.
class LibraryEvents : public nlohmann::json_sax<json> {
 public:
  explicit LibraryEvents(Reader& reader) : reader_(reader) {}

  bool null() override { return reader_.Null(); }
  bool boolean(bool b) override { return reader_.Boolean(b); }
  bool number_integer(number_integer_t n) override { return reader_.Integer(n); }
  bool number_unsigned(number_unsigned_t n) override { return reader_.Unsigned(n); }
  bool number_float(number_float_t x, const string_t&) override { return reader_.Float(x); }
  bool string(string_t& s) override { return reader_.String(s); }
  // Not met in JSON text; taken as an array.
  bool binary(binary_t&) override { return reader_.Binary(); }
  bool start_object(std::size_t) override { return reader_.StartObject(); }
  bool key(string_t& k) override { return reader_.Key(k); }
  bool end_object() override { return reader_.EndObject(); }
  bool start_array(std::size_t) override { return reader_.StartArray(); }
  bool end_array() override { return reader_.EndArray(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    return reader_.Malformed(e.what());
  }

 private:
  Reader& reader_;
};

}  // namespace

Result<ItemList> ParseExport(std::string_view text) {
  Reader reader;
  reader.Expect(text.size());
  switch (ScanJson(text, reader)) {
    case JsonScan::kDone:
      break;
    case JsonScan::kStopped:
      return std::unexpected(reader.error());
    case JsonScan::kNotTaken:
      return ParseExportFully(text);
  }
  auto complete = reader.CheckComplete();
  if (!complete) return std::unexpected(complete.error());
  return std::move(reader.items());
}

Result<ItemList> ParseExportFully(std::string_view text) {
  Reader reader;
  LibraryEvents events(reader);
  bool parsed = false;
  try {
    parsed = json::sax_parse(text.begin(), text.end(), &events);
  } catch (const json::exception& e) {
    return std::unexpected(InvalidInput(fmt::format("invalid JSON: {}", e.what())));
  }
  if (!parsed) return std::unexpected(reader.error());
  auto complete = reader.CheckComplete();
  if (!complete) return std::unexpected(complete.error());
  return std::move(reader.items());
}

}  // namespace vintu::exchange
