/*
 * Replaces every control character and every byte that is not valid UTF-8 with U+FFFD and copies
 * all other bytes unchanged; Printable builds a fresh string through AppendPrintable, which walks
 * the input once.
 */
#include "libs/safetext/safetext.h"

#include <utf8proc.h>

namespace vintu::libs::safetext {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool isControl(utf8proc_int32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendPrintable(out, text);
  return out;
}

void AppendPrintable(std::string& out, std::string_view text) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  size_t i = 0;
  while (i < text.size()) {
    // ASCII printable characters, the common case, need no decoding.
    if (static_cast<unsigned char>(text[i]) >= 0x20 && static_cast<unsigned char>(text[i]) < 0x7F) {
      out.push_back(text[i++]);
      continue;
    }
    utf8proc_int32_t c = 0;
    utf8proc_ssize_t n = utf8proc_iterate(bytes + i, static_cast<utf8proc_ssize_t>(text.size() - i), &c);
    // On a failed decode only one byte is replaced and skipped, so the next byte is tried as a new
    // start: "\xff\xc3(" gives two U+FFFD, then "(".
    if (n <= 0) {
      out.append(kReplacement);
      ++i;
      continue;
    }
    if (isControl(c)) {
      out.append(kReplacement);
    } else {
      out.append(text.substr(i, static_cast<size_t>(n)));
    }
    i += static_cast<size_t>(n);
  }
}

}  // namespace vintu::libs::safetext
