#include "exchange/json_events.h"

#include <array>
#include <cstring>
#include <vector>

namespace vintu::exchange {
namespace {

// The bytes a string holds as they are: printable ASCII but the quote and
// the backslash.
constexpr std::array<bool, 256> kPlainBytes = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[static_cast<size_t>(c)] = c != '"' && c != '\\';
  return plain;
}();

bool isDigit(char c) { return c >= '0' && c <= '9'; }

void appendUtf8(std::string& out, uint32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

// How far a step got: on, or the end of the reading.
enum class Step { kOn, kStopped, kNotTaken };

class Scanner {
 public:
  Scanner(std::string_view text, JsonHandler& handler)
      : at_(text.data()), end_(text.data() + text.size()), handler_(handler) {}

  JsonScan Run() {
    // The open containers, innermost last: true for an object.
    std::vector<bool> in_object;
    skipSpace();
    for (;;) {
      // A value begins here.
      Step step = value(in_object);
      if (step != Step::kOn) return result(step);
      if (opened_) continue;  // its first member or element is next
      // The value is complete: close what it completes, up to the next value.
      for (;;) {
        skipSpace();
        if (in_object.empty()) return at_ == end_ ? JsonScan::kDone : JsonScan::kNotTaken;
        if (at_ == end_) return JsonScan::kNotTaken;
        const char c = *at_++;
        if (c == ',') {
          skipSpace();
          if (in_object.back()) {
            step = member();
            if (step != Step::kOn) return result(step);
          }
          break;
        }
        if (c != (in_object.back() ? '}' : ']')) return JsonScan::kNotTaken;
        if (!(in_object.back() ? handler_.EndObject() : handler_.EndArray())) {
          return JsonScan::kStopped;
        }
        in_object.pop_back();
      }
    }
  }

 private:
  static JsonScan result(Step step) {
    return step == Step::kStopped ? JsonScan::kStopped : JsonScan::kNotTaken;
  }

  void skipSpace() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
  }

  // Reads the value that begins here. An object or array with members is
  // left open (opened_, pushed on `in_object`), its first key read.
  Step value(std::vector<bool>& in_object) {
    opened_ = false;
    if (at_ == end_) return Step::kNotTaken;
    switch (*at_) {
      case '{':
        ++at_;
        if (!handler_.StartObject()) return Step::kStopped;
        skipSpace();
        if (at_ != end_ && *at_ == '}') {
          ++at_;
          return handler_.EndObject() ? Step::kOn : Step::kStopped;
        }
        in_object.push_back(true);
        opened_ = true;
        return member();
      case '[':
        ++at_;
        if (!handler_.StartArray()) return Step::kStopped;
        skipSpace();
        if (at_ != end_ && *at_ == ']') {
          ++at_;
          return handler_.EndArray() ? Step::kOn : Step::kStopped;
        }
        in_object.push_back(false);
        opened_ = true;
        return Step::kOn;
      case '"':
        if (!string()) return Step::kNotTaken;
        return handler_.String(text_) ? Step::kOn : Step::kStopped;
      case 't':
        if (!literal("true")) return Step::kNotTaken;
        return handler_.Boolean(true) ? Step::kOn : Step::kStopped;
      case 'f':
        if (!literal("false")) return Step::kNotTaken;
        return handler_.Boolean(false) ? Step::kOn : Step::kStopped;
      case 'n':
        if (!literal("null")) return Step::kNotTaken;
        return handler_.Null() ? Step::kOn : Step::kStopped;
      default:
        return number();
    }
  }

  // A member's key and its colon, up to its value.
  Step member() {
    if (at_ == end_ || *at_ != '"' || !string()) return Step::kNotTaken;
    if (!handler_.Key(text_)) return Step::kStopped;
    skipSpace();
    if (at_ == end_ || *at_ != ':') return Step::kNotTaken;
    ++at_;
    skipSpace();
    return Step::kOn;
  }

  bool literal(std::string_view word) {
    if (static_cast<size_t>(end_ - at_) < word.size() ||
        std::memcmp(at_, word.data(), word.size()) != 0) {
      return false;
    }
    at_ += word.size();
    return true;
  }

  // A whole number: no leading zero, no fraction, no exponent, within 64
  // bits (signed with a minus, unsigned without), as a full parser reads it.
  Step number() {
    const bool negative = *at_ == '-';
    if (negative) ++at_;
    if (at_ == end_ || !isDigit(*at_)) return Step::kNotTaken;
    uint64_t magnitude = 0;
    if (*at_ == '0') {
      ++at_;
    } else {
      while (at_ != end_ && isDigit(*at_)) {
        const uint64_t digit = static_cast<uint64_t>(*at_ - '0');
        if (magnitude > (UINT64_MAX - digit) / 10) return Step::kNotTaken;
        magnitude = magnitude * 10 + digit;
        ++at_;
      }
    }
    if (at_ != end_ && (isDigit(*at_) || *at_ == '.' || *at_ == 'e' || *at_ == 'E')) {
      return Step::kNotTaken;
    }
    if (!negative) return handler_.Unsigned(magnitude) ? Step::kOn : Step::kStopped;
    constexpr uint64_t kMostNegative = uint64_t{1} << 63;
    if (magnitude > kMostNegative) return Step::kNotTaken;
    const int64_t n = magnitude == kMostNegative ? INT64_MIN : -static_cast<int64_t>(magnitude);
    return handler_.Integer(n) ? Step::kOn : Step::kStopped;
  }

  // Four hexadecimal digits.
  bool hex4(uint32_t& out) {
    if (end_ - at_ < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = *at_++;
      uint32_t digit = 0;
      if (isDigit(c)) {
        digit = static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<uint32_t>(c - 'A' + 10);
      } else {
        return false;
      }
      out = out * 16 + digit;
    }
    return true;
  }

  // The escape after a backslash, appended to text_.
  bool escape() {
    if (at_ == end_) return false;
    switch (*at_++) {
      case '"':
        text_ += '"';
        return true;
      case '\\':
        text_ += '\\';
        return true;
      case '/':
        text_ += '/';
        return true;
      case 'b':
        text_ += '\b';
        return true;
      case 'f':
        text_ += '\f';
        return true;
      case 'n':
        text_ += '\n';
        return true;
      case 'r':
        text_ += '\r';
        return true;
      case 't':
        text_ += '\t';
        return true;
      case 'u': {
        uint32_t code_point = 0;
        if (!hex4(code_point)) return false;
        if (code_point >= 0xDC00 && code_point <= 0xDFFF) return false;  // a low surrogate alone
        if (code_point >= 0xD800 && code_point <= 0xDBFF) {  // needs its low surrogate
          uint32_t low = 0;
          if (end_ - at_ < 2 || at_[0] != '\\' || at_[1] != 'u') return false;
          at_ += 2;
          if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
          code_point = 0x10000 + ((code_point - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(text_, code_point);
        return true;
      }
      default:
        return false;
    }
  }

  // A character of two to four bytes of UTF-8 (RFC 3629: no overlong form,
  // no surrogate, nothing above U+10FFFF), appended to text_.
  bool utf8() {
    const auto byte = [this](ptrdiff_t i) { return static_cast<unsigned char>(at_[i]); };
    const unsigned char lead = byte(0);
    size_t len = 0;
    unsigned char low = 0x80;  // the bounds of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      len = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      len = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      len = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (static_cast<size_t>(end_ - at_) < len || byte(1) < low || byte(1) > high) return false;
    for (size_t i = 2; i < len; ++i) {
      if (byte(static_cast<ptrdiff_t>(i)) < 0x80 || byte(static_cast<ptrdiff_t>(i)) > 0xBF) {
        return false;
      }
    }
    text_.append(at_, len);
    at_ += len;
    return true;
  }

  // The string whose opening quote is here, into text_.
  bool string() {
    ++at_;
    text_.clear();
    for (;;) {
      const char* run = at_;
      while (at_ != end_ && kPlainBytes[static_cast<unsigned char>(*at_)]) ++at_;
      text_.append(run, static_cast<size_t>(at_ - run));
      if (at_ == end_) return false;
      const auto c = static_cast<unsigned char>(*at_);
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c == '\\') {
        ++at_;
        if (!escape()) return false;
      } else if (c < 0x20 || !utf8()) {
        return false;
      }
    }
  }

  const char* at_;
  const char* end_;
  JsonHandler& handler_;
  std::string text_;     // the last string read
  bool opened_ = false;  // whether value() left an object or array open
};

}  // namespace

JsonScan ScanJson(std::string_view text, JsonHandler& handler) {
  return Scanner(text, handler).Run();
}

}  // namespace vintu::exchange
