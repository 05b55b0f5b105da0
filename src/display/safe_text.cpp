/*
 * Walks the text one UTF-8 sequence at a time with utf8proc. It copies the bytes of each valid
 * code point that is not a control character, and writes U+FFFD for each control character.
 */
#include "display/safe_text.h"

#include <utf8proc.h>

namespace vintu::display {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

std::string ReplaceControlCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  size_t i = 0;
  while (i < text.size()) {
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t n =
        utf8proc_iterate(bytes + i, static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
    // An invalid sequence costs one byte and one U+FFFD, so the truncated sequence \xe2\x82 gives
    // two replacements.
    if (n <= 0) {
      out.append(kReplacement);
      ++i;
      continue;
    }
    if (utf8proc_category(cp) == UTF8PROC_CATEGORY_CC) {
      out.append(kReplacement);
    } else {
      out.append(text.substr(i, static_cast<size_t>(n)));
    }
    i += static_cast<size_t>(n);
  }
  return out;
}

}  // namespace vintu::display
