// Fuzzes the Markdown description renderer. The input is rendered with
// colour off and with colour on, continuing the references of a first
// render. Aborts when the text starts or ends with "\n", holds an escape
// sequence with colour off, is not valid UTF-8 though the input is, or when
// the references are not numbered on from the given ones without gaps.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <utf8proc.h>

#include "colormgmt/colormgmt.h"
#include "libs/mdrenderer/mdrenderer.h"

namespace {

using vintu::TextRef;
using vintu::libs::mdrenderer::Description;
using vintu::libs::mdrenderer::Render;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "mdrenderer_fuzz: %s\n", what.c_str());
  std::abort();
}

bool validUtf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  for (size_t i = 0; i < text.size();) {
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t n =
        utf8proc_iterate(bytes + i, static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
    if (n <= 0) return false;
    i += static_cast<size_t>(n);
  }
  return true;
}

Description check(std::string_view markdown, const std::vector<TextRef>& refs, bool colour) {
  Description got =
      Render(markdown, refs, colour ? vintu::colormgmt::kColoured : vintu::colormgmt::kPlain);
  const std::string& text = got.Description;
  if (text.starts_with('\n') || text.ends_with('\n')) fail("leading or trailing newline");
  if (!colour && text.find('\x1b') != std::string::npos) fail("escape sequence with colour off");
  if (validUtf8(markdown) && !validUtf8(text)) fail("invalid UTF-8 in the text");
  if (got.Refs.size() < refs.size()) fail("references lost");
  for (size_t i = 0; i < got.Refs.size(); ++i) {
    if (i < refs.size()) {
      if (got.Refs[i].Num != refs[i].Num || got.Refs[i].Body != refs[i].Body) {
        fail(fmt::format("reference {} changed", i));
      }
    } else {
      int64_t want = i == 0 ? 0 : got.Refs[i - 1].Num + 1;
      if (got.Refs[i].Num != want) {
        fail(fmt::format("reference {} numbered {}, not {}", i, got.Refs[i].Num, want));
      }
    }
  }
  return got;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Description first = check(input, {}, false);
  check(input, first.Refs, true);
  return 0;
}
