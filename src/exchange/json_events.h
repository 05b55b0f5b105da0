// A quick reader of well-formed JSON text (RapidJSON's event reader) that
// hands each value to a handler as it meets it, in the order the JSON
// library's event interface does. It takes only what a valid document needs
// (no floats, no number past 64 bits, no byte-order mark) and leaves the
// rest, malformed text included, to that library, which gives the reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vintu::exchange {

// The events of a document. Each returns false to stop the reading. A
// string's text may be moved from.
class JsonHandler {
 public:
  virtual ~JsonHandler() = default;
  virtual bool Null() = 0;
  virtual bool Boolean(bool b) = 0;
  virtual bool Integer(int64_t n) = 0;    // a whole number written with a minus
  virtual bool Unsigned(uint64_t n) = 0;  // a whole number written without one
  virtual bool Float(double x) = 0;       // from a full parser only
  virtual bool String(std::string& text) = 0;
  virtual bool StartObject() = 0;
  virtual bool Key(std::string& key) = 0;
  virtual bool EndObject() = 0;
  virtual bool StartArray() = 0;
  virtual bool EndArray() = 0;
};

enum class JsonScan {
  kDone,      // the text was one value, every event taken
  kStopped,   // the handler returned false
  kNotTaken,  // the text holds what this reader does not take, from the point reached
};

// Reads `text` (one value, surrounded by white space only), calling
// `handler` for each event up to the end, to a handler's refusal, or to what
// it does not take: malformed text, a number with a fraction or exponent or
// past 64 bits, a byte-order mark. Up to that point its events are those of
// a full parser, so a handler that stopped has seen what it would have.
JsonScan ScanJson(std::string_view text, JsonHandler& handler);

}  // namespace vintu::exchange
