#include "exchange/json_events.h"

#include <cstdint>
#include <cstring>

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace vintu::exchange {
namespace {

// Takes the bytes RapidJSON's validator copies, and drops them.
struct Discard {
  void Put(char) {}
};

// Whether `text` is UTF-8 throughout, by RapidJSON's validator; runs of
// ASCII are passed eight bytes at a time. A valid document's strings are then
// valid, which the reader need not check byte by byte as it copies them.
bool isUtf8(std::string_view text) {
  const char* at = text.data();
  const char* const end = at + text.size();
  Discard discard;
  while (at != end) {
    uint64_t word = 0;
    if (end - at >= 8 && (std::memcpy(&word, at, 8), (word & 0x8080808080808080ULL) == 0)) {
      at += 8;
    } else if (static_cast<unsigned char>(*at) < 0x80) {
      ++at;
    } else {
      rapidjson::MemoryStream sequence(at, static_cast<size_t>(end - at));
      if (!rapidjson::UTF8<>::Validate(sequence, discard)) return false;
      at += sequence.Tell();
    }
  }
  return true;
}

// Whether `text` holds a UTF-16 surrogate encoded as UTF-8 (ED A0..BF ..).
// Validated input never does, but the reader turns an escaped low surrogate
// standing alone into one, which a full parser refuses.
bool holdsSurrogate(const char* text, size_t size) {
  const char* end = text + size;
  for (const char* at = text; (at = static_cast<const char*>(std::memchr(at, '\xED', end - at)));
       ++at) {
    if (at + 1 < end && (static_cast<unsigned char>(at[1]) & 0xE0) == 0xA0) return true;
  }
  return false;
}

// Hands the reader's events on to a JsonHandler, noting what it does not
// take (a number with a fraction or exponent or past 64 bits).
class Events {
 public:
  explicit Events(JsonHandler& handler) : handler_(handler) {}

  bool Null() { return handler_.Null(); }
  bool Bool(bool b) { return handler_.Boolean(b); }
  bool Int(int n) { return handler_.Integer(n); }
  bool Uint(unsigned n) { return handler_.Unsigned(n); }
  bool Int64(int64_t n) { return handler_.Integer(n); }
  bool Uint64(uint64_t n) { return handler_.Unsigned(n); }
  bool Double(double) { return notTaken(); }
  bool RawNumber(const char*, rapidjson::SizeType, bool) { return notTaken(); }
  bool String(const char* text, rapidjson::SizeType size, bool) {
    if (holdsSurrogate(text, size)) return notTaken();
    text_.assign(text, size);
    return handler_.String(text_);
  }
  bool StartObject() { return handler_.StartObject(); }
  bool Key(const char* text, rapidjson::SizeType size, bool) {
    if (holdsSurrogate(text, size)) return notTaken();
    text_.assign(text, size);
    return handler_.Key(text_);
  }
  bool EndObject(rapidjson::SizeType) { return handler_.EndObject(); }
  bool StartArray() { return handler_.StartArray(); }
  bool EndArray(rapidjson::SizeType) { return handler_.EndArray(); }

  bool NotTaken() const { return not_taken_; }

 private:
  bool notTaken() {
    not_taken_ = true;
    return false;
  }

  JsonHandler& handler_;
  std::string text_;  // the last string or key, reused
  bool not_taken_ = false;
};

}  // namespace

JsonScan ScanJson(std::string_view text, JsonHandler& handler) {
  // A raw NUL byte is never in a valid document, and the reader's streams
  // take it for the end of the text; text that is not UTF-8 is the full
  // parser's to refuse.
  if (std::memchr(text.data(), '\0', text.size()) != nullptr || !isUtf8(text)) {
    return JsonScan::kNotTaken;
  }
  rapidjson::MemoryStream stream(text.data(), text.size());
  rapidjson::Reader reader;
  Events events(handler);
  // Iterative, so nesting takes no stack. The texts handed on are UTF-8: the
  // whole text is, and escapes are decoded to UTF-8.
  constexpr unsigned kFlags = rapidjson::kParseIterativeFlag;
  const rapidjson::ParseResult result = reader.Parse<kFlags>(stream, events);
  if (result) return JsonScan::kDone;
  if (result.Code() == rapidjson::kParseErrorTermination && !events.NotTaken()) {
    return JsonScan::kStopped;
  }
  return JsonScan::kNotTaken;
}

}  // namespace vintu::exchange
