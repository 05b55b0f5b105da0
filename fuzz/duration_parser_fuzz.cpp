// Fuzzes the duration parser and printers. The first two bytes give the
// days per week and hours per day (0 stands for the default); the rest is
// the text. A parsed duration's exact form, and the exact form of its
// normalised split, parse back to the same number of nanoseconds; the
// summary form never fails. Aborts otherwise.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "parsers/duration_parser.h"

namespace {

using vintu::parsers::Duration2EnhancedDuration;
using vintu::parsers::DurationSummaryString;
using vintu::parsers::ParseDuration;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "duration_parser_fuzz: %s\n", what.c_str());
  std::abort();
}

// Parses `printed`, which came from the duration of `text`, and checks that
// it gives back `want` nanoseconds.
void checkReparses(std::string_view text, std::string_view form, const std::string& printed,
                   int64_t want, int64_t dpw, int64_t hpd) {
  auto again = ParseDuration(printed, dpw, hpd);
  if (!again) {
    fail(fmt::format("\"{}\" printed in {} form as \"{}\", which does not parse: {}", text, form,
                     printed, again.error().text));
  }
  const int64_t got = again->GetDuration().count();
  if (got != want) {
    fail(fmt::format("\"{}\" is {} ns; its {} form \"{}\" is {} ns (dpw {}, hpd {})", text, want,
                     form, printed, got, dpw, hpd));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int64_t dpw = data[0];
  const int64_t hpd = data[1];
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
  auto parsed = ParseDuration(text, dpw, hpd);
  if (!parsed) return 0;
  const int64_t ns = parsed->GetDuration().count();
  if (ns % 1'000'000'000 != 0) fail(fmt::format("\"{}\" has a fraction of a second", text));
  checkReparses(text, "exact", parsed->String(), ns, dpw, hpd);
  const auto split = Duration2EnhancedDuration(parsed->GetDuration(), dpw, hpd);
  checkReparses(text, "normalised", split.String(), ns, dpw, hpd);
  if (DurationSummaryString(parsed->GetDuration(), dpw, hpd).empty()) fail("empty summary");
  return 0;
}
