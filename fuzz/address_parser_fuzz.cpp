// Fuzzes the address parser. Every input parses (the expression always
// matches), and the parsed steps, joined with "/" after "//" when the
// address is absolute, parse to the same address. Aborts otherwise.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "parsers/address_parser.h"

namespace {

using vintu::parsers::Address;
using vintu::parsers::ParseAddress;
using vintu::parsers::StringOrInt;

// Aborting makes libFuzzer record the input as a crash.
[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "address_parser_fuzz: %s\n", what.c_str());
  std::abort();
}

// A number step prints in decimal and an alias prints as its text.
std::string stepText(const StringOrInt& step) {
  if (step.I) return std::to_string(*step.I);
  return step.S ? *step.S : std::string();
}

// Example: an absolute address with steps "a" and 3 joins as "//a/3".
std::string join(const Address& address) {
  std::string text = address.IsAbsolute ? "//" : "";
  for (size_t i = 0; i < address.Clauses.size(); ++i) {
    if (i > 0) text += '/';
    text += stepText(address.Clauses[i]);
  }
  return text;
}

// Marks number steps with '#': relative "a", 3 prints as relative "a" #"3".
std::string describe(const Address& address) {
  std::string steps;
  for (const StringOrInt& step : address.Clauses) {
    steps += fmt::format(" {}\"{}\"", step.I ? "#" : "", stepText(step));
  }
  return fmt::format("{}{}", address.IsAbsolute ? "absolute" : "relative", steps);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  auto parsed = ParseAddress(input);
  if (!parsed) fail(fmt::format("no address: {}", parsed.error().text));
  if (parsed->Clauses.empty()) fail("an address without steps");
  for (const StringOrInt& step : parsed->Clauses) {
    // Each step must hold exactly one of alias or number.
    if (step.S.has_value() == step.I.has_value()) fail("a step that is not one of alias or number");
    // A slash inside an alias would split into extra steps when joined, because "/" is the
    // separator.
    if (step.S && step.S->find('/') != std::string::npos) fail("a step holding a slash");
  }
  const std::string joined = join(*parsed);
  auto again = ParseAddress(joined);
  if (!again || *again != *parsed) {
    fail(fmt::format("\"{}\" parses to {}, its steps rejoined as \"{}\" to {}", input,
                     describe(*parsed), joined, again ? describe(*again) : again.error().text));
  }
  return 0;
}
